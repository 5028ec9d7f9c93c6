#include "playback/player/CQorViewer.h"

#include <QPaintEvent>
#include <QPainter>

namespace playback
{

CQorViewer::CQorViewer(QWidget *parent) : QWidget(parent)
{
    // The picture covers every pixel: nothing is erased before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    NoteSize();
}

void CQorViewer::NoteSize()
{
    const QSize pixels = size() * devicePixelRatio();
    m_pictureWidth.store(pixels.width());
    m_pictureHeight.store(pixels.height());
}

QSize CQorViewer::PictureSize() const
{
    return QSize(m_pictureWidth.load(), m_pictureHeight.load());
}

void CQorViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    NoteSize();
}

void CQorViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    NoteSize();
}

void CQorViewer::SetFit(Fit fit)
{
    m_fit = fit;
}

void CQorViewer::ShowFrame(const QImage &frame)
{
    m_frame = frame;
    ++m_framesReceived;
    if (isVisible())
        update();
}

void CQorViewer::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (m_frame.isNull()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    // Stretch is the only fit there is: the whole picture over the whole view.
    // Pictures come at the view's size in device pixels, so this is a copy;
    // one made before a resize is stretched until the next arrives.
    painter.drawImage(rect(), m_frame);
    ++m_framesPainted;
}

} // namespace playback
