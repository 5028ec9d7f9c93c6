#pragma once

#include <QImage>
#include <QRectF>

namespace playback
{

// A surface that shows one video stream: the view widget of a player, or a
// plain recording object in tests. Implemented outside the media layer.
//
// Every call but PictureSize arrives on the thread that created the media
// graph (the UI thread), delivered through the graph's frame adapter; never
// from a streaming thread.
class IRenderTarget
{
public:
    // How the picture is fitted into the target's rectangle.
    enum class Fit {
        Stretch, // fills the whole rectangle; the aspect ratio is not kept
    };

    virtual ~IRenderTarget() = default;

    // Told once when a renderer is configured for this target, before any frame.
    virtual void SetFit(Fit fit) = 0;

    // A picture to show: a new frame, or the last one again on a repaint. The
    // image is top-down, QImage::Format_RGB32, at PictureSize (or the
    // stream's own size); it is shared, the target may keep it as long as it
    // likes.
    virtual void ShowFrame(const QImage &frame) = 0;

    // The size in pixels pictures are made at for this target, so that
    // showing one costs a copy and no scaling; empty for the stream's own
    // size. The one call that comes from streaming threads: implementations
    // must answer from any thread.
    virtual QSize PictureSize() const { return {}; }

    // The part of the stream's picture the target shows, in fractions of its
    // width and height: pictures are made from that part of the decoded
    // frame, at its full resolution, so that a zoomed view stays sharp. The
    // whole picture by default. Asked from streaming threads as PictureSize.
    virtual QRectF SourceRect() const { return QRectF(0.0, 0.0, 1.0, 1.0); }
};

} // namespace playback
