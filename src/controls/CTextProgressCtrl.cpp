/*
 * Draws a progress bar with text, where the position within the range becomes a fraction and then
 * a length in pixels. In marquee mode a timer moves the position back and forth between the lower
 * limit and MaxPos(), which is stretched past the upper limit so that the block can slide out at
 * the end. Painting splits the area into a bar region and a background region and draws the text
 * in each with its own colour. A range whose lower limit is not below the upper one paints
 * nothing.
 */
#include "controls/CTextProgressCtrl.h"

#include <QPainter>
#include <QTimerEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace controls
{

CTextProgressCtrl::CTextProgressCtrl(QWidget *parent) : QWidget(parent) {}

CTextProgressCtrl::Range CTextProgressCtrl::SetRange(int lower, int upper)
{
    const Range previous = m_range;
    m_range = Range{lower, upper};
    // std::clamp needs ordered limits, so an empty or reversed range is stored without touching
    // the position.
    if (lower < upper)
        m_pos = std::clamp(m_pos, lower, MaxPos());
    update();
    return previous;
}

int CTextProgressCtrl::MaxPos() const
{
    if (!m_marquee)
        return m_range.upper;
    // With upper 100 and a 20 percent block this gives 120.005, cut to 120. The clamp below comes
    // before the cast, as converting a double outside int's range is undefined.
    const double stretched = ((m_blockPercent + 100.0) * m_range.upper + 0.5) / 100.0;
    return static_cast<int>(std::clamp(std::trunc(stretched), double(INT_MIN), double(INT_MAX)));
}

int CTextProgressCtrl::SetPos(int position)
{
    const int previous = m_pos;
    // The lower limit is applied last, so it wins when the limits are reversed.
    m_pos = std::max(m_range.lower, std::min(position, MaxPos()));
    update();
    return previous;
}

int CTextProgressCtrl::OffsetPos(int delta)
{
    // The sum is formed in 64 bits, so a large delta ends at a limit instead of overflowing.
    return SetPos(static_cast<int>(std::clamp(qint64(m_pos) + delta, qint64(INT_MIN), qint64(INT_MAX))));
}

int CTextProgressCtrl::SetStep(int step)
{
    const int previous = m_step;
    m_step = step;
    return previous;
}

int CTextProgressCtrl::StepIt()
{
    const int previous = m_pos;
    const qint64 lower = m_range.lower;
    const qint64 upper = m_range.upper;
    if (lower < upper) {
        // As the standard bar: past either end, start over from the other.
        qint64 next = qint64(m_pos) + m_step;
        // Range 0 to 100, position 95, step 10: 105 wraps to 5. Landing exactly on 100 does not
        // wrap.
        if (next > upper)
            next = (next - lower) % (upper - lower) + lower;
        // Position 5 with step -10: the remainder of -5 keeps its sign, so adding the upper limit
        // gives 95.
        if (next < lower)
            next = (next - lower) % (upper - lower) + upper;
        m_pos = static_cast<int>(next);
        update();
    }
    return previous;
}

// Returns the stored colour, not the resolved one. An invalid colour stands for the palette's, so
// passing the returned value back restores that state too.
QColor CTextProgressCtrl::Replace(QColor &field, const QColor &colour)
{
    const QColor previous = field;
    field = colour;
    update();
    return previous;
}

QColor CTextProgressCtrl::SetBarColor(const QColor &colour)
{
    return Replace(m_barColour, colour);
}
QColor CTextProgressCtrl::SetBkColor(const QColor &colour)
{
    return Replace(m_bkColour, colour);
}
QColor CTextProgressCtrl::SetTextColor(const QColor &colour)
{
    return Replace(m_textColour, colour);
}
QColor CTextProgressCtrl::SetTextBkColor(const QColor &colour)
{
    return Replace(m_textBkColour, colour);
}

QColor CTextProgressCtrl::Resolve(const QColor &colour, QPalette::ColorRole role) const
{
    // The palette is read on each call, so a colour left unset follows palette changes.
    return colour.isValid() ? colour : palette().color(role);
}

QColor CTextProgressCtrl::GetBarColor() const
{
    return Resolve(m_barColour, QPalette::Highlight);
}
QColor CTextProgressCtrl::GetBkColor() const
{
    return Resolve(m_bkColour, QPalette::Button);
}
QColor CTextProgressCtrl::GetTextColor() const
{
    return Resolve(m_textColour, QPalette::WindowText);
}
QColor CTextProgressCtrl::GetTextBkColor() const
{
    return Resolve(m_textBkColour, QPalette::Base);
}

bool CTextProgressCtrl::SetShowText(bool showPercent)
{
    const bool previous = m_showPercent;
    m_showPercent = showPercent;
    update();
    return previous;
}

int CTextProgressCtrl::SetTextAlign(int align)
{
    const int previous = m_align;
    m_align = align;
    update();
    return previous;
}

int CTextProgressCtrl::SetMarqueeOptions(int blockPercent)
{
    const int previous = m_blockPercent;
    m_blockPercent = blockPercent;
    update();
    return previous;
}

bool CTextProgressCtrl::SetMarquee(bool on, int intervalMs)
{
    if (on) {
        // Turning the marquee off does not bring the percent text back; that takes a call to
        // SetShowText().
        m_showPercent = false;
        m_marquee = true;
        m_marqueeTimer.start(intervalMs > 0 ? intervalMs : kDefaultMarqueeIntervalMs, this);
    } else {
        m_marqueeTimer.stop();
        m_marquee = false;
        // The marquee may have left the position between the upper limit and the stretched
        // maximum, which is out of range for a plain bar.
        m_pos = std::min(m_pos, m_range.upper);
    }
    update();
    return true;
}

void CTextProgressCtrl::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_marqueeTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // SetPos() clamps the move, so the position meets each limit exactly and the direction turns
    // there. With range 0 to 100 and a 20 percent block it runs from 0 to 120 and back.
    OffsetPos(m_direction);
    if (m_pos >= MaxPos())
        m_direction = -1;
    else if (m_pos <= m_range.lower)
        m_direction = 1;
}

void CTextProgressCtrl::SetVertical(bool vertical)
{
    m_vertical = vertical;
    update();
}

void CTextProgressCtrl::SetWindowText(const QString &text)
{
    m_text = text;
    update();
}

double CTextProgressCtrl::Fraction() const
{
    // Callers must first check that lower is below upper, or this divides by zero. Working in
    // double avoids integer overflow in the differences; in marquee mode the result can exceed 1.
    return (double(m_pos) - m_range.lower) / (double(m_range.upper) - m_range.lower);
}

QString CTextProgressCtrl::DrawnText() const
{
    if (!m_showPercent || m_range.lower >= m_range.upper)
        return m_text;
    // The window text serves as a prefix: "Load " at position 50 of 0 to 200 gives "Load 25%".
    return m_text + QString::number(std::lround(Fraction() * 100.0)) + QLatin1Char('%');
}

void CTextProgressCtrl::paintEvent(QPaintEvent *)
{
    if (m_range.lower >= m_range.upper)
        return;
    QPainter painter(this);

    // A flat sunken edge: shadow outside, button face inside; R is the rest.
    const QRect client = rect();
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(client.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Button));
    painter.drawRect(client.adjusted(1, 1, -2, -2));
    const QRect r = client.adjusted(2, 2, -2, -2);
    if (r.isEmpty())
        return;

    const double fraction = Fraction();
    const int length = m_vertical ? r.height() : r.width();
    const int reach = static_cast<int>(std::clamp(std::trunc(length * fraction), -1.0e6, 1.0e6));
    int barStart = 0; // along the bar, from its start (left, or bottom)
    // The block trails behind reach. With length 200 and 20 percent it is 40 pixels long, so reach
    // 100 gives 60 to 100, and reach 240 gives a start of 200, which leaves nothing to draw.
    if (m_marquee)
        barStart = reach - (length * m_blockPercent + 50) / 100;
    const int from = std::clamp(barStart, 0, length);
    const int to = std::clamp(reach, 0, length);
    QRect bar;
    if (to > from) {
        // A vertical bar grows from the bottom, so `to` is subtracted from the lower edge: in a
        // height of 100, 0 to 30 starts 70 pixels down.
        bar = m_vertical ? QRect(r.left(), r.top() + r.height() - to, r.width(), to - from)
                         : QRect(r.left() + from, r.top(), to - from, r.height());
    }
    const QRegion barRegion(bar);
    const QRegion backRegion = QRegion(r) - barRegion;
    for (const QRect &part : backRegion)
        painter.fillRect(part, GetBkColor());
    painter.fillRect(bar, GetBarColor());

    const QString text = DrawnText();
    if (text.isEmpty())
        return;
    const QFontMetrics metrics(font());
    const int textLength = metrics.horizontalAdvance(text);
    const int textHeight = metrics.height();
    auto drawText = [&](const QColor &colour) {
        painter.setPen(colour);
        painter.save();
        if (m_vertical) {
            // Rotated to read upwards; `start` is where the text begins.
            int start = (r.top() + r.bottom() + 1 + textLength) / 2;
            // Reading upwards, the text's left end is at the bottom, so left alignment starts near
            // the lower edge.
            if (m_align == kAlignLeft)
                start = r.bottom() + 1 - 3;
            else if (m_align == kAlignRight)
                start = r.top() + 2 + textLength;
            painter.translate((r.left() + r.right() + 1) / 2, start);
            // After the turn x runs up the widget and y is 0 at its middle, hence the rectangle's
            // top at minus half the text height.
            painter.rotate(-90);
            painter.drawText(QRect(0, -textHeight / 2, textLength, textHeight),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
        } else {
            int left = (r.left() + r.right() + 1 - textLength) / 2;
            if (m_align == kAlignLeft)
                left = r.left() + 2;
            else if (m_align == kAlignRight)
                left = r.right() + 1 - textLength - 3;
            painter.drawText(QRect(left, r.top(), textLength, r.height()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
        }
        painter.restore();
    };
    // Both passes draw the text at the same place under different clips, so a letter crossed by
    // the bar's edge changes colour partway.
    painter.setClipRegion(backRegion);
    drawText(GetTextColor());
    if (!bar.isEmpty()) {
        painter.setClipRegion(barRegion);
        drawText(GetTextBkColor());
    }
}

} // namespace controls
