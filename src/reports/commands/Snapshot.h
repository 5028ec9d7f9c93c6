#pragma once

#include "platform/CSafeOutputFile.h"

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace playback
{
class CQorPlayer;
}

namespace reports
{

// The picture of the main window as it is now, with the player's current
// video pictures drawn over the places of its views (so the video is there
// even where the window's own painting did not hold it): the player repaints
// its views and the route map (may be null) is painted at once first. The
// player may be null; then the window alone.
QImage SnapshotImage(QWidget *mainWindow, playback::CQorPlayer *player, QWidget *traceMap);

// Writes image to path as a JPEG file, whatever the path's extension, through
// a platform::CSafeOutputFile: an existing file is replaced only as
// `existing` says, and none of `inputs` ever. False, with the reason in
// error (may be null), when it cannot be written.
bool WriteJpeg(const QImage &image, const QString &path, QString *error,
               platform::CSafeOutputFile::Existing existing, const QStringList &inputs);

// SnapshotImage written by WriteJpeg.
bool SaveSnapshot(QWidget *mainWindow, playback::CQorPlayer *player, QWidget *traceMap, const QString &path,
                  QString *error, platform::CSafeOutputFile::Existing existing, const QStringList &inputs);

} // namespace reports
