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
    // Nearest-pixel scaling keeps two 1080p streams cheap to paint.
    painter.drawImage(rect(), m_frame);
    ++m_framesPainted;
}

} // namespace playback
