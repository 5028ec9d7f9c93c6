/*
 * Grabs the main window into an image, lets the player draw its video into its own part of it, and
 * stores the result as JPEG. SaveSnapshot joins the two steps: a missing window gives a null
 * image, which WriteJpeg turns into an error.
 */
#include "reports/commands/Snapshot.h"

#include "playback/player/CQorPlayer.h"

#include "platform/CSafeOutputFile.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QWidget>

namespace reports
{

QImage SnapshotImage(QWidget *mainWindow, playback::CQorPlayer *player, QWidget *traceMap)
{
    if (!mainWindow)
        return {};
    // Both repaints must come before the grab, so that it starts from current contents.
    if (player)
        player->Repaint();
    if (traceMap)
        traceMap->repaint();
    QImage shot = mainWindow->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // mapTo() below requires the window to be an ancestor of the player.
    if (!player || !mainWindow->isAncestorOf(player))
        return shot;

    // The player draws in its own coordinates: give it its part of the
    // window and put the result back in place.
    const qreal ratio = shot.devicePixelRatio();
    // area is in logical units and pixels in the image's own. At a ratio of 1.5, a player at (100,
    // 40) sized 640x360 covers (150, 60) and 960x540.
    const QRect area(player->mapTo(mainWindow, QPoint(0, 0)), player->size());
    const QRect pixels(QPointF(area.topLeft() * ratio).toPoint(), QSizeF(area.size() * ratio).toSize());
    QImage part = shot.copy(pixels);
    part.setDevicePixelRatio(ratio);
    part = player->Snapshot(-1, part);
    QPainter painter(&shot);
    // shot carries the ratio, so its painter counts in logical units and takes area's corner, not
    // that of pixels.
    painter.drawImage(area.topLeft(), part);
    return shot;
}

bool WriteJpeg(const QImage &image, const QString &path, QString *error,
               platform::CSafeOutputFile::Existing existing, const QStringList &inputs)
{
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (image.isNull())
        return fail(QStringLiteral("there is no picture"));
    // Encoding goes to memory first, so a failure there leaves the file at path untouched.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, "jpeg");
    if (!writer.write(image))
        return fail(writer.errorString());
    QString why;
    if (!platform::WriteFileSafely(path, encoded.data(), existing, inputs, why))
        return fail(why);
    return true;
}

bool SaveSnapshot(QWidget *mainWindow, playback::CQorPlayer *player, QWidget *traceMap, const QString &path,
                  QString *error, platform::CSafeOutputFile::Existing existing, const QStringList &inputs)
{
    return WriteJpeg(SnapshotImage(mainWindow, player, traceMap), path, error, existing, inputs);
}

} // namespace reports
