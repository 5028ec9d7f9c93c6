#include "playback/player/CQorViewer.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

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
    if (!m_notice.isEmpty())
        PaintNotice(painter);
}

void CQorViewer::SetNotice(const QString &notice)
{
    if (notice == m_notice)
        return;
    m_notice = notice;
    update();
}

// A band across the lower third, so the notice reads over any picture and
// leaves most of the frozen picture in view.
void CQorViewer::PaintNotice(QPainter &painter)
{
    QFont font = painter.font();
    font.setPixelSize(std::clamp(height() / 14, 11, 28));
    font.setBold(true);
    painter.setFont(font);
    const int bandHeight = painter.fontMetrics().height() * 2;
    const QRect band(0, height() * 2 / 3 - bandHeight / 2, width(), bandHeight);
    painter.fillRect(band, QColor(0, 0, 0, 170));
    painter.setPen(QColor(255, 210, 80));
    painter.drawText(band, Qt::AlignCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(m_notice, Qt::ElideRight, width() - 16));
}

} // namespace playback
