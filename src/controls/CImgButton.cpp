#include "controls/CImgButton.h"

#include "controls/BitmapFile.h"
#include "controls/RegionFromBitmap.h"

#include <QMouseEvent>
#include <QPainter>

namespace controls
{

namespace
{

// How long the pointer must rest on the button before it shows hover.
constexpr int kHoverTimeMs = 1;

// QWidget::setMask takes an empty region for "no mask". A picture that is
// transparent everywhere keeps no pixel of the button: a mask outside the
// widget keeps every pixel out instead.
QRegion MaskFor(const QRegion &region)
{
    return region.isEmpty() ? QRegion(-1, -1, 1, 1) : region;
}

} // namespace

CImgButton::CImgButton(const QString &caption, Style style, QWidget *parent, int number)
    : QAbstractButton(parent), m_checkStyle(style == Style::Check)
{
    setText(caption);
    setCheckable(m_checkStyle);
    setMouseTracking(true);
    SetControlNumber(number);
    // The dialog's own pixels stay visible around and under the picture.
    setAttribute(Qt::WA_NoSystemBackground);
    connect(this, &QAbstractButton::clicked, this, [this] { Report(kNotifyClicked, this); });
}

bool CImgButton::SetStateImage(int state, const QString &path, QRgb transparent)
{
    return SetStateImage(state, LoadBitmapFile(path), transparent);
}

bool CImgButton::SetStateImage(int state, const QImage &image, QRgb transparent)
{
    if (state < 0 || state >= kStateCount)
        return false;
    StateImage &slot = m_images[state];
    if (image.isNull()) {
        slot = StateImage{};
    } else {
        slot.picture = QPixmap::fromImage(image);
        slot.region = RegionFromBitmap(image, transparent);
        slot.rect = QRect(QPoint(0, 0), image.size());
        // The transparent colour is not drawn either: only the shape shows.
        QPixmap masked(image.size());
        masked.fill(Qt::transparent);
        QPainter painter(&masked);
        painter.setClipRegion(slot.region);
        painter.drawPixmap(0, 0, slot.picture);
        painter.end();
        slot.picture = masked;
    }
    if (m_shown == state)
        m_shown = -1; // the picture on screen is gone; the next drawing takes the new one
    ApplyState();
    return !image.isNull();
}

void CImgButton::SetCheck(bool checked)
{
    if (!m_checkStyle)
        return;
    setChecked(checked);
    ApplyState();
}

bool CImgButton::HasStateImage(int state) const
{
    return state >= 0 && state < kStateCount && !m_images[state].picture.isNull();
}

QRegion CImgButton::StateRegion(int state) const
{
    return HasStateImage(state) ? m_images[state].region : QRegion();
}

QRect CImgButton::StateRect(int state) const
{
    return HasStateImage(state) ? m_images[state].rect : QRect();
}

QSize CImgButton::sizeHint() const
{
    return m_shown >= 0 ? m_images[m_shown].rect.size() : QSize(1, 1);
}

int CImgButton::ChooseState() const
{
    if (m_checkStyle && isChecked())
        return kStateClick;
    if (isDown())
        return kStateClick;
    if (m_hover)
        return kStateHover;
    if (!isEnabled())
        return kStateDisable;
    return kStateNormal;
}

void CImgButton::ApplyState()
{
    m_state = ChooseState();
    if (HasStateImage(m_state) && m_shown != m_state) {
        m_shown = m_state;
        const StateImage &image = m_images[m_shown];
        setMask(MaskFor(image.region));
        resize(image.rect.size());
    }
    update();
}

void CImgButton::paintEvent(QPaintEvent *)
{
    // Every change of the inputs of the drawing rule passes ApplyState; one
    // that did not is caught up with before the next frame.
    if (ChooseState() != m_state)
        QMetaObject::invokeMethod(this, &CImgButton::ApplyState, Qt::QueuedConnection);
    if (m_shown < 0)
        return;
    QPainter painter(this);
    painter.drawPixmap(m_images[m_shown].rect.topLeft(), m_images[m_shown].picture);
}

void CImgButton::mousePressEvent(QMouseEvent *event)
{
    QAbstractButton::mousePressEvent(event);
    ApplyState();
}

void CImgButton::mouseMoveEvent(QMouseEvent *event)
{
    m_lastMove = event->position().toPoint();
    if (!rect().contains(m_lastMove))
        m_hover = false;
    QAbstractButton::mouseMoveEvent(event);
    if (!m_tracking) {
        m_tracking = true;
        m_hoverTimer.start(kHoverTimeMs, this);
    } else if (m_hoverTimer.isActive()) {
        m_hoverTimer.start(kHoverTimeMs, this); // still moving: not resting yet
    }
    if (ChooseState() != m_state)
        ApplyState();
}

void CImgButton::mouseReleaseEvent(QMouseEvent *event)
{
    QAbstractButton::mouseReleaseEvent(event);
    ApplyState();
}

void CImgButton::keyPressEvent(QKeyEvent *event)
{
    QAbstractButton::keyPressEvent(event);
    ApplyState();
}

void CImgButton::keyReleaseEvent(QKeyEvent *event)
{
    QAbstractButton::keyReleaseEvent(event);
    ApplyState();
}

void CImgButton::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    ApplyState();
}

void CImgButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    m_tracking = false;
    m_hoverTimer.stop();
    QAbstractButton::leaveEvent(event);
    ApplyState();
}

void CImgButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) {
            // A disabled button gets no pointer events, so no leave either.
            m_hover = false;
            m_tracking = false;
            m_hoverTimer.stop();
        }
        ApplyState();
    }
    QAbstractButton::changeEvent(event);
}

void CImgButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_hoverTimer.timerId()) {
        QAbstractButton::timerEvent(event);
        return;
    }
    m_hoverTimer.stop();
    if (rect().contains(m_lastMove)) {
        m_hover = true;
        ApplyState();
    }
}

void CImgButton::checkStateSet()
{
    QAbstractButton::checkStateSet();
    ApplyState();
}

void CImgButton::nextCheckState()
{
    QAbstractButton::nextCheckState();
    ApplyState();
}

} // namespace controls
