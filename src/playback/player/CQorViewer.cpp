#include "playback/player/CQorViewer.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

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

QRectF CQorViewer::SourceRect() const
{
    std::lock_guard lock(m_zoomMutex);
    return m_zoom.Source();
}

bool CQorViewer::IsZoomed() const
{
    std::lock_guard lock(m_zoomMutex);
    return m_zoom.IsZoomed();
}

void CQorViewer::ResetZoom()
{
    bool changed = false;
    {
        std::lock_guard lock(m_zoomMutex);
        changed = m_zoom.Reset();
    }
    if (changed)
        ZoomMoved();
}

void CQorViewer::ZoomMoved()
{
    setCursor(IsZoomed() ? Qt::OpenHandCursor : Qt::ArrowCursor);
    emit ZoomChanged();
}

QPointF CQorViewer::Fraction(const QPointF &point) const
{
    return QPointF(width() > 0 ? point.x() / width() : 0.0, height() > 0 ? point.y() / height() : 0.0);
}

void CQorViewer::wheelEvent(QWheelEvent *event)
{
    // One notch of a wheel (120) magnifies by a quarter; a touchpad's small
    // steps add up to the same.
    constexpr double kNotchFactor = 1.25;
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0.0) {
        event->ignore();
        return;
    }
    bool changed = false;
    {
        std::lock_guard lock(m_zoomMutex);
        changed = m_zoom.ZoomAt(Fraction(event->position()), std::pow(kNotchFactor, notches));
    }
    event->accept();
    if (changed)
        ZoomMoved();
}

void CQorViewer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && IsZoomed()) {
        m_panning = true;
        m_panFrom = event->position();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CQorViewer::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_panning) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF delta = Fraction(event->position()) - Fraction(m_panFrom);
    m_panFrom = event->position();
    bool changed = false;
    {
        std::lock_guard lock(m_zoomMutex);
        changed = m_zoom.Pan(delta);
    }
    if (changed)
        emit ZoomChanged();
    event->accept();
}

void CQorViewer::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_panning && event->button() == Qt::LeftButton) {
        m_panning = false;
        setCursor(IsZoomed() ? Qt::OpenHandCursor : Qt::ArrowCursor);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CQorViewer::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        ResetZoom();
        event->accept();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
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
