#include "controls/CXInfoTip.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace controls
{

namespace
{

constexpr int kMarginX = 12;       // text from the body's left and right edges
constexpr int kMarginY = 10;       // ... and from its top and bottom
constexpr int kIconGap = 5;        // between icon and text
constexpr int kPointHeight = 25;   // the point below (or above) the body
constexpr QSize kIconSize(32, 32); // for icons of no size of their own (scalable)

// The topmost visible, enabled direct child of `parent` under `local`, or
// `parent` itself when the point is inside it but on no such child.
QWidget *ChildAt(QWidget *parent, const QPoint &local)
{
    if (!parent->rect().contains(local))
        return nullptr;
    const QObjectList &children = parent->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto *child = qobject_cast<QWidget *>(*it);
        if (!child || child->isWindow() || !child->isVisible() || !child->isEnabled())
            continue;
        const QPoint inChild = child->mapFromParent(local);
        if (child->rect().contains(inChild) && (child->mask().isEmpty() || child->mask().contains(inChild)))
            return child;
    }
    return parent;
}

// The deepest visible, enabled widget of `root` under the global point.
QWidget *DeepestAt(QWidget *root, const QPoint &global)
{
    QWidget *found = ChildAt(root, root->mapFromGlobal(global));
    while (found) {
        QWidget *next = ChildAt(found, found->mapFromGlobal(global));
        if (next == found)
            break;
        found = next;
    }
    return found;
}

} // namespace

CXInfoTip::CXInfoTip(QWidget *owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                         Qt::WindowDoesNotAcceptFocus),
      m_owner(owner)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QApplication::font());
    // The desktop's tooltip delay, as whole ticks.
    const int wakeUpMs = std::max(kTickMs, style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, this));
    m_showDelay = (wakeUpMs + kTickMs - 1) / kTickMs - 1;
    resize(0, 0);
    m_timer.start(kTickMs, this);
}

CXInfoTip::~CXInfoTip()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void CXInfoTip::RegisterTip(QWidget *control, const QString &text, const QIcon &icon)
{
    if (!control)
        return;
    QString lines = text;
    lines.replace(QLatin1String("\\n"), QLatin1String("\n"));
    if (!m_tools.contains(control)) {
        // Remove the entry with its control, before the pointer can be reused.
        connect(control, &QObject::destroyed, this,
                [this](QObject *gone) { m_tools.remove(static_cast<const QWidget *>(gone)); });
    }
    m_tools.insert(control, TipToolInfo{lines, icon});
}

QWidget *CXInfoTip::FindTool(const QPoint &global) const
{
    if (!m_owner)
        return nullptr;
    if (!m_pointMode)
        return ChildAt(m_owner, m_owner->mapFromGlobal(global));
    // The window under the pointer, skipping disabled ones as the system does.
    QWidget *under = QApplication::widgetAt(global);
    while (under && !under->isEnabled())
        under = under->parentWidget();
    if (under && m_tools.contains(under))
        return under;
    return DeepestAt(m_owner, global);
}

void CXInfoTip::SetActive(bool active)
{
    m_active = active;
    if (!active) {
        m_state = kIdle;
        m_ticks = 0;
        m_tool = nullptr;
    }
}

void CXInfoTip::RelayMouse(const QMouseEvent &event)
{
    const QPoint global = event.globalPosition().toPoint();
    switch (event.type()) {
    case QEvent::MouseButtonDblClick:
        if (event.button() == Qt::LeftButton || event.button() == Qt::RightButton)
            return;
        break;
    case QEvent::MouseMove: {
        if (event.buttons() & Qt::LeftButton) {
            SetActive(false); // a balloon on screen stays for now
            return;
        }
        if (m_lastPos && *m_lastPos == global)
            return;
        QWidget *tool = FindTool(global);
        // A tip that is up stays while the pointer is on its control.
        if (m_active && m_state == kShown && tool == m_tool && isVisible())
            return;
        hide();
        if (tool && m_tools.contains(tool)) {
            const TipToolInfo &info = m_tools[tool];
            m_text = info.text;
            m_icon = info.icon;
            m_iconSize = info.icon.isNull() ? QSize() : info.icon.availableSizes().value(0, kIconSize);
            if (tool != m_tool || m_state == kShown) {
                m_state = kIdle;
                m_ticks = 0;
            }
            m_tool = tool;
            m_active = true;
        } else {
            SetActive(false);
        }
        return;
    }
    default:
        break;
    }
    hide();
    SetActive(false);
}

void CXInfoTip::InstallRelay()
{
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
}

bool CXInfoTip::eventFilter(QObject *watched, QEvent *event)
{
    const bool move = event->type() == QEvent::MouseMove;
    const bool press = event->type() == QEvent::MouseButtonPress &&
                       static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    if ((move || press) && m_owner && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (widget == m_owner || m_owner->isAncestorOf(widget))
            RelayMouse(*static_cast<QMouseEvent *>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void CXInfoTip::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    if (!m_active)
        return;
    const QPoint cursor = QCursor::pos();
    if (m_state == kShown) {
        // Up until the pointer leaves its control, wherever it went (moves
        // outside the owner are not relayed), or the owner goes.
        if (!m_owner || !m_owner->isVisible() || !m_tool || FindTool(cursor) != m_tool) {
            hide();
            SetActive(false);
            m_lastPos = cursor; // a move back onto the control counts
        }
        return;
    }
    ++m_ticks;
    if (!m_lastPos || *m_lastPos != cursor) {
        m_lastPos = cursor;
        m_ticks = 0;
        m_state = kIdle;
    } else if (m_state == kWaiting && m_ticks > m_showDelay) {
        m_ticks = 0;
        m_state = kShown;
        ShowBalloon(cursor);
    } else {
        m_state = kWaiting;
    }
}

QSize CXInfoTip::BodySize() const
{
    const QRect text =
        QFontMetrics(font()).boundingRect(QRect(0, 0, 4096, 4096), Qt::AlignLeft | Qt::AlignTop, m_text);
    int width = text.width() + 2 * kMarginX;
    int height = text.height();
    if (!m_iconSize.isEmpty()) {
        width += m_iconSize.width() + kIconGap;
        height = std::max(height, m_iconSize.height());
    }
    return QSize(width, height + 2 * kMarginY);
}

QSize CXInfoTip::BalloonSize() const
{
    const QSize body = BodySize();
    return QSize(body.width(), body.height() + kPointHeight);
}

QRegion CXInfoTip::BalloonShape() const
{
    const QSize body = BodySize();
    const int w = body.width();
    const int h = body.height();
    const int top = BodyTop();
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, top, w, h), 6, 5); // a corner ellipse of 12 x 10
    const QRegion bodyRegion(rounded.toFillPolygon().toPolygon());
    // The point leaves the body 10 pixels in from its edge and ends 15
    // pixels beyond it, 12 pixels in from the right.
    const QPolygon point =
        m_pointUp ? QPolygon({QPoint(w - 12, top + 10), QPoint(w - 12, top - 15), QPoint(w - 37, top + 10)})
                  : QPolygon({QPoint(w - 12, h - 10), QPoint(w - 12, h + 15), QPoint(w - 37, h - 10)});
    return bodyRegion.united(QRegion(point));
}

int CXInfoTip::BodyTop() const
{
    return m_pointUp ? kPointHeight : 0;
}

void CXInfoTip::ShowBalloon(const QPoint &cursor)
{
    const QSize size = BalloonSize();
    // The point's tip sits at the pointer: the balloon above it, or below
    // it where the screen has no room above (a button at the top of the
    // screen), and moved in from the screen's sides.
    const QScreen *screen = QGuiApplication::screenAt(cursor);
    const QRect room = screen ? screen->availableGeometry() : QRect();
    QPoint at(cursor.x() - size.width() + 12, cursor.y() - size.height() + 10);
    m_pointUp = room.isValid() && at.y() < room.top();
    if (m_pointUp)
        at.setY(cursor.y() - 10);
    if (room.isValid())
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    update();
    resize(size);
    setMask(BalloonShape());
    move(at);
    show();
    raise();
}

void CXInfoTip::paintEvent(QPaintEvent *)
{
    const QRegion shape = BalloonShape();
    QPainter painter(this);
    painter.setClipRegion(shape);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    // Frames inside the shape's edge: 3 pixels, then 1 pixel over its outside.
    auto eroded = [&](int by) {
        QRegion inner = shape;
        for (int d = 1; d <= by; ++d) {
            inner &= shape.translated(d, 0);
            inner &= shape.translated(-d, 0);
            inner &= shape.translated(0, d);
            inner &= shape.translated(0, -d);
        }
        return inner;
    };
    const QRegion thick = shape - eroded(3);
    const QRegion thin = shape - eroded(1);
    for (const QRect &r : thick)
        painter.fillRect(r, palette().color(QPalette::Midlight));
    for (const QRect &r : thin)
        painter.fillRect(r, palette().color(QPalette::WindowText));
    const int top = BodyTop() + kMarginY;
    int x = kMarginX;
    if (!m_iconSize.isEmpty()) {
        m_icon.paint(&painter, QRect(QPoint(kMarginX, top), m_iconSize));
        x += m_iconSize.width() + kIconGap;
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(x, top, width() - x, BodySize().height() - 2 * kMarginY),
                     Qt::AlignLeft | Qt::AlignTop, m_text);
}

} // namespace controls
