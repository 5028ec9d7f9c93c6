#pragma once

#include "export/CExportJob.h"

#include <QString>
#include <QStringList>

namespace exporting
{

// An export whose range may run past the end of its recording into the
// recordings that follow it in its trip (times still count from the
// recording's start; the recordings follow each other without gaps).
//
// When the files of every camera have alike tracks, the recording and the
// stretch of those that follow are first joined by stream copy into one
// recording of their own (beside the output, named as the recording), and
// the export runs on it: clip, video and package span the range, and the
// package lists every original touched. Otherwise it says why in the
// outcome's warnings and writes one clip a part (a video or a package then
// cannot span the range and is refused).
class CJoinedExport
{
public:
    // following: the front (or only) files of the recordings after
    // request.recording in its trip, in order; their rear files are paired
    // by the recorder's naming.
    bool Run(const ExportRequest &request, const QStringList &following, const CExportJob::Progress &progress,
             ExportOutcome &outcome, QString &error);
    bool Cancelled() const { return m_cancelled; }

private:
    bool m_cancelled = false;
};

// A recording's duration in ms from its container; 0 when it cannot be read.
std::int64_t RecordingDurationMs(const QString &path);

} // namespace exporting
