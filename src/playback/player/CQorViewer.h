#pragma once

#include "playback/IRenderTarget.h"
#include "playback/player/CViewZoom.h"

#include <QImage>
#include <QWidget>

#include <atomic>
#include <mutex>

namespace playback
{

// One video view of the player: a child window that shows the pictures one
// media engine renders into it, each stretched over the whole view. It keeps
// the last picture, so that it can paint again without the engine (covered
// and uncovered, resized, or after the recording was closed). Before the
// first picture it is black.
//
// Frames arrive on the UI thread (IRenderTarget's contract), made at the
// view's own size, so that painting one is a copy; a burst of frames between
// two paints costs one paint.
class CQorViewer : public QWidget, public IRenderTarget
{
    Q_OBJECT

public:
    explicit CQorViewer(QWidget *parent = nullptr);

    void SetFit(Fit fit) override;
    void ShowFrame(const QImage &frame) override;
    // The view's size in device pixels.
    QSize PictureSize() const override;
    QRectF SourceRect() const override;

    // The zoom: the wheel magnifies at the pointer, a drag moves the
    // magnified picture, a double-click with Ctrl (or ResetZoom) shows the
    // whole picture again.
    bool IsZoomed() const;
    void ResetZoom();

    // The picture shown last (null before the first one).
    const QImage &LastFrame() const { return m_frame; }
    // Pictures received since construction, and paints that drew one.
    qint64 FramesReceived() const { return m_framesReceived; }
    qint64 FramesPainted() const { return m_framesPainted; }
    // A line drawn over the picture (what is wrong with it), until set
    // empty.
    void SetNotice(const QString &notice);
    const QString &Notice() const { return m_notice; }

signals:
    // The part of the picture shown changed: pictures must be made again.
    void ZoomChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void NoteSize();
    // Applies a change of the zoom made under the lock.
    void ZoomMoved();
    QPointF Fraction(const QPointF &point) const;

    void PaintNotice(QPainter &painter);

    QImage m_frame;
    QString m_notice;
    // Written on the UI thread, read by streaming threads.
    std::atomic<int> m_pictureWidth{0};
    std::atomic<int> m_pictureHeight{0};
    Fit m_fit = Fit::Stretch;
    mutable std::mutex m_zoomMutex; // guards m_zoom: streaming threads read it
    CViewZoom m_zoom;
    bool m_panning = false;
    QPointF m_panFrom;
    qint64 m_framesReceived = 0;
    qint64 m_framesPainted = 0;
};

} // namespace playback
