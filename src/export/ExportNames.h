#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace exporting
{

// The recorder's clock when the recording began, from its file name
// ("YYYYMMDD_HHMMSS..." in the recorder's local time); invalid for a name
// that does not start so.
QDateTime RecorderClockOf(const QString &fileName);

// Seconds with one decimal, in the C locale ("12.0").
QString SecondsText(std::int64_t ms);

// A clip's file name: the original's name with the range it holds before the
// extension ("20250222_064554_EF_12.0-32.0s.MP4"). The channel field stays
// where it was, so a front clip and its rear clip pair up as the originals do.
QString ClipFileName(const QString &originalName, std::int64_t startMs, std::int64_t toMs);

// The evidence package's folder name: the recording's name without its
// extension and the moment ("20250222_064554_EF_at_15.5s").
QString PackageFolderName(const QString &originalName, std::int64_t momentMs);

} // namespace exporting
