#pragma once

#include "playback/IRenderTarget.h"

#include <QImage>
#include <QWidget>

#include <atomic>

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

    // The picture shown last (null before the first one).
    const QImage &LastFrame() const { return m_frame; }
    // Pictures received since construction, and paints that drew one.
    qint64 FramesReceived() const { return m_framesReceived; }
    qint64 FramesPainted() const { return m_framesPainted; }
    // A line drawn over the picture (what is wrong with it), until set
    // empty.
    void SetNotice(const QString &notice);
    const QString &Notice() const { return m_notice; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void NoteSize();

    void PaintNotice(QPainter &painter);

    QImage m_frame;
    QString m_notice;
    // Written on the UI thread, read by streaming threads.
    std::atomic<int> m_pictureWidth{0};
    std::atomic<int> m_pictureHeight{0};
    Fit m_fit = Fit::Stretch;
    qint64 m_framesReceived = 0;
    qint64 m_framesPainted = 0;
};

} // namespace playback
