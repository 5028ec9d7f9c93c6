/*
 * Plots three axes of samples over time in a widget and turns left clicks into seek requests.
 * Setters store their value, and those that change the picture drop two cached pixmaps, so the
 * next paint event rebuilds them: one holds background, grid and marks, the other the curves. The
 * layout step must run before the geometry is usable, since it derives the plot rectangle and the
 * pixels-per-millisecond scale that painting and hit testing share. Position ticks change just the
 * current sample index, so they cost a repaint of labels and position line over the cached
 * pixmaps.
 */
#include "drivingdata/views/CGSensorGraph.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace drivingdata
{

namespace
{

// Indexed by Colour, so the order must follow that enum; kColourX to kColourZ must also stay
// consecutive, as the painting code adds the axis number to kColourX.
constexpr QRgb kInitialColours[CGSensorGraph::kColourCount] = {
    qRgb(0xFF, 0xFF, 0xFF), // text
    qRgb(0x14, 0x14, 0x14), // background
    qRgb(0xFF, 0xFF, 0xFF), // grid
    qRgb(0xB2, 0xFF, 0xFF), // position line
    qRgb(0xFF, 0x00, 0x00), // X
    qRgb(0x00, 0xFF, 0x00), // Y
    qRgb(0xFF, 0xFF, 0x00), // Z
};

// Same index as the colours. Qt::NoPen marks an entry that has no pen in m_pens: text and
// background are painted straight from m_colours.
constexpr Qt::PenStyle kPenStyles[CGSensorGraph::kColourCount] = {
    Qt::NoPen, Qt::NoPen, Qt::DotLine, Qt::SolidLine, Qt::DotLine, Qt::DotLine, Qt::DotLine,
};

// Pixel coordinates come from data (a tag far beyond the duration, a value far
// beyond the range); they are kept where an int and the painter stay exact.
// The window clips anything this far out anyway.
constexpr double kCoordinateLimit = 1 << 24;

int ToPixel(double v)
{
    // Truncates toward zero before clamping, so 12.9 gives 12 and -0.5 gives 0. The clamp has to
    // come before the cast, as converting a double outside int's range is undefined.
    return static_cast<int>(std::clamp(std::trunc(v), -kCoordinateLimit, kCoordinateLimit));
}

// Draws `text` with its top-left corner at (x, y), on the painter's opaque
// background.
void DrawTextAt(QPainter &painter, int x, int y, const QString &text)
{
    // drawText takes the baseline, not the top of the text, so the ascent is added to y.
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

} // namespace

CGSensorGraph::CGSensorGraph(QWidget *parent, int number) : QWidget(parent)
{
    SetControlNumber(number);
    // Each paint covers every pixel from the layers; nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    for (int i = 0; i < kColourCount; ++i) {
        m_colours[i] = QColor(kInitialColours[i]);
        RecreatePen(i);
    }
    UpdateFont();
}

CGSensorGraph::~CGSensorGraph() = default;

bool CGSensorGraph::Create(const QString &windowName, const QRect &rect, QWidget *parent, int number)
{
    // setParent hides a widget, so the caller still has to show it after Create.
    setParent(parent);
    setWindowTitle(windowName);
    SetControlNumber(number);
    setGeometry(rect);
    Layout();
    return true;
}

void CGSensorGraph::MoveTo(const QRect &rect, bool repaint)
{
    setGeometry(rect);
    // setGeometry sends no resize event for a pure move, and a hidden widget gets its event later,
    // so the layout is computed here in any case.
    ComputeLayout();
    if (repaint)
        this->repaint();
    else
        update();
}

void CGSensorGraph::Layout()
{
    ComputeLayout();
    repaint();
}

// Order matters: the label box takes its room from the client rectangle first, the margins then
// shrink what is left, and the time scale needs the final plot width. With the default style and
// placement, no margins and a 300 x 100 widget, the box takes 50 pixels at the right and the plot
// spans 0 to 250.
void CGSensorGraph::ComputeLayout()
{
    Edges r{0, 0, width(), height()};
    if (m_style & kStyleLabels)
        PlaceLabelBox(r);
    m_plotLeft = r.left + m_margins.left;
    m_plotRight = r.right - m_margins.right;
    m_plotTop = r.top + m_margins.top;
    m_plotBottom = r.bottom - m_margins.bottom;
    UpdateTimeScale();
    InvalidateLayers();
}

// On entry `r` is the whole client rectangle; on return it is what the box left for the plot. The
// vertical and horizontal directions are settled independently, and in each the first matching
// flag wins.
void CGSensorGraph::PlaceLabelBox(Edges &r)
{
    int boxWidth = 5;
    int boxHeight = 5;
    // The column flag is tested first, so it overrides kStyleLabelWide when both are set. With
    // neither, the box keeps its 5 x 5 size.
    if (m_style & kStyleLabelColumn) {
        boxHeight = height();
        boxWidth = (m_style & kStyleLabelValues) ? 50 : 20;
    } else if (m_style & kStyleLabelWide) {
        boxWidth = 100;
        boxHeight = 10;
    }

    // Without a flag for a direction the box sits at r's edge without taking
    // room from the plot.
    int top = r.top;
    if (m_placement & kPlaceTop) {
        top = r.top;
        r.top += boxHeight;
    } else if (m_placement & kPlaceBottom) {
        top = r.bottom - boxHeight;
        r.bottom -= boxHeight;
    } else if (m_placement & kPlaceVCentre) {
        // Centring leaves r unchanged, so the box overlaps the plot's rows. A full-height column
        // gets top 0 here, as the difference is zero.
        top = r.top + (r.bottom - r.top - boxHeight) / 2;
    }

    int left = r.left;
    if (m_placement & kPlaceLeft) {
        left = r.left;
        r.left += boxWidth;
    } else if (m_placement & kPlaceRight) {
        left = r.right - boxWidth;
        r.right -= boxWidth;
    } else if (m_placement & kPlaceHCentre) {
        left = r.left + (r.right - r.left - boxWidth) / 2;
    }
    m_labelBox = Edges{left, top, left + boxWidth, top + boxHeight};
}

void CGSensorGraph::UpdateTimeScale()
{
    // Example: a plot 250 pixels wide and 50000 ms give 0.005 pixels per ms. The value 0 means "no
    // scale" and is tested for by PaintBase and mousePressEvent.
    m_timeScale = m_duration > 0 ? static_cast<double>(m_plotRight - m_plotLeft) / m_duration : 0.0;
}

void CGSensorGraph::RecreatePen(int index)
{
    if (kPenStyles[index] == Qt::NoPen)
        return;
    QPen pen(m_colours[index], 1, kPenStyles[index]);
    pen.setCapStyle(Qt::FlatCap);
    m_pens[index] = pen;
}

void CGSensorGraph::UpdateFont()
{
    // The face the skins were drawn for, then faces that are installed here
    // with the same narrow figures and Hangul.
    m_font = QFont();
    m_font.setFamilies(
        {QStringLiteral("MS Gothic"), QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans CJK KR")});
    m_font.setStyleHint(QFont::SansSerif);
    // Small labels stay crisp, in exactly the colour asked for.
    m_font.setStyleStrategy(QFont::NoAntialias);
    m_font.setWeight(QFont::Normal);
    // setPixelSize needs a value above 0; m_fontHeight itself keeps whatever the owner set.
    m_font.setPixelSize(std::max(1, m_fontHeight));
}

// A null pixmap has size 0 x 0, which fails the size test in paintEvent and so forces a rebuild.
// This schedules no paint; callers follow it with update() or repaint().
void CGSensorGraph::InvalidateLayers()
{
    m_baseLayer = QPixmap();
    m_curveLayer = QPixmap();
}

void CGSensorGraph::SetColour(int index, const QColor &colour)
{
    if (index < 0 || index >= kColourCount)
        return;
    m_colours[index] = colour;
    RecreatePen(index);
    InvalidateLayers();
    update();
}

QColor CGSensorGraph::GetColour(int index) const
{
    return index >= 0 && index < kColourCount ? m_colours[index] : QColor();
}

void CGSensorGraph::SetStyle(std::uint32_t style)
{
    m_style = style;
    InvalidateLayers();
    update();
}

void CGSensorGraph::SetRange(std::int32_t range)
{
    m_range = range;
    InvalidateLayers();
    update();
}

void CGSensorGraph::SetLabelPlacement(std::uint32_t placement)
{
    // Only stored: the box and the plot stay where they are until ComputeLayout reads this field.
    m_placement = placement;
}

void CGSensorGraph::SetMargins(int left, int top, int right, int bottom)
{
    m_margins = Edges{left, top, right, bottom};
}

void CGSensorGraph::SetFontHeight(int height)
{
    m_fontHeight = height;
    UpdateFont();
    Layout();
}

void CGSensorGraph::SetDuration(std::int32_t ms)
{
    // The scale depends on the duration, and both layers depend on the scale, so all three steps
    // belong together.
    m_duration = ms;
    UpdateTimeScale();
    InvalidateLayers();
    update();
}

void CGSensorGraph::ClearSamples()
{
    m_samples.clear();
    m_sorted = true;
    // The index must go back to 0 with the samples, since painting uses m_samples[m_current]
    // unchecked as soon as there is a sample again.
    m_current = 0;
    // m_duration is kept. The scale is set again by the next SetDuration or layout; until then the
    // grid falls back to even divisions.
    m_timeScale = 0;
    InvalidateLayers();
    update();
}

// Equal tags still count as sorted. Once a smaller tag arrives, m_sorted stays false until
// ClearSamples or SetSamples, and lookups scan instead of bisecting. Tags compare as unsigned, so
// a negative one ranks above all positive ones.
void CGSensorGraph::AddSample(const CGSensorItem &sample)
{
    if (!m_samples.empty())
        m_sorted = m_sorted &&
                   static_cast<std::uint32_t>(m_samples.back().tag) <= static_cast<std::uint32_t>(sample.tag);
    m_samples.push_back(sample);
    InvalidateLayers();
    update();
}

void CGSensorGraph::SetSamples(std::vector<CGSensorItem> samples)
{
    m_samples = std::move(samples);
    m_sorted =
        std::is_sorted(m_samples.begin(), m_samples.end(), [](const CGSensorItem &a, const CGSensorItem &b) {
            return static_cast<std::uint32_t>(a.tag) < static_cast<std::uint32_t>(b.tag);
        });
    // The old index might lie beyond the end of the new vector.
    m_current = 0;
    InvalidateLayers();
    update();
}

int CGSensorGraph::SampleAt(std::uint32_t t) const
{
    const int count = GetCount();
    if (count == 0)
        return 0;
    // The search starts at the second sample, so the result is never below 0, even for a time
    // before the first tag. With tags 0, 1000 and 2000, t = 1500 finds the third sample and
    // returns 1. The empty check above is needed because begin() + 1 would be invalid.
    if (m_sorted) {
        const auto it = std::upper_bound(
            m_samples.begin() + 1, m_samples.end(), t,
            [](std::uint32_t v, const CGSensorItem &s) { return v < static_cast<std::uint32_t>(s.tag); });
        return static_cast<int>(it - m_samples.begin()) - 1;
    }
    // Bisecting needs ordered tags, so this walks to the first tag above t and returns the index
    // before it.
    for (int j = 1; j < count; ++j) {
        if (static_cast<std::uint32_t>(m_samples[j].tag) > t)
            return j - 1;
    }
    return count - 1;
}

void CGSensorGraph::SetPosition(std::uint32_t ms)
{
    if (m_samples.empty())
        return;
    const int index = SampleAt(ms);
    // Ticks come more often than the sample changes, so this saves most repaints when samples are
    // sparse.
    if (index == m_current)
        return; // the position line and the labels would not move
    m_current = index;
    update();
}

QRect CGSensorGraph::LabelBox() const
{
    return QRect(m_labelBox.left, m_labelBox.top, m_labelBox.right - m_labelBox.left,
                 m_labelBox.bottom - m_labelBox.top);
}

QSize CGSensorGraph::sizeHint() const
{
    return {300, 100};
}

int CGSensorGraph::PointX(std::int32_t tag) const
{
    // The tag is widened as unsigned, matching SampleAt, so a negative tag lands far right instead
    // of left of the plot.
    return ToPixel(m_plotLeft + m_timeScale * static_cast<std::uint32_t>(tag));
}

int CGSensorGraph::PositionX() const
{
    const int x = m_samples.empty() ? m_plotLeft : PointX(m_samples[m_current].tag);
    // A sample tagged beyond the duration would put the line outside the plot; it is held at the
    // right edge.
    return std::min(x, m_plotRight);
}

void CGSensorGraph::PaintBase(QPainter &painter) const
{
    painter.fillRect(rect(), m_colours[kColourBackground]);
    painter.setFont(m_font);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(m_colours[kColourBackground]);

    // Lines end one pixel short of their end point, as the plot's right and
    // bottom edges are exclusive.
    const int height = m_plotBottom - m_plotTop;
    painter.setPen(m_pens[kColourGrid]);
    // Integer division first: a height of 100 gives 100 / 6 * 3 = 48. PaintGScale repeats the same
    // arithmetic so that its "0 g" label sits on this line.
    const int middle = m_plotTop + height / 6 * 3;
    painter.drawLine(m_plotLeft, middle, m_plotRight - 1, middle);

    const std::uint32_t timeRow = m_style & kStyleTimeRowMask;
    const bool timeLabels = !m_samples.empty() && timeRow != 0;
    const int rowY = timeRow == kStyleTimeRowTop      ? m_plotTop
                     : timeRow == kStyleTimeRowMiddle ? m_plotTop + height / 2
                                                      : m_plotBottom - 10;
    if (m_samples.empty() || m_duration <= 0 || m_timeScale <= 0) {
        // Nothing to measure: ten even divisions.
        const int division = (m_plotRight - m_plotLeft) / 10;
        for (int i = 0; i <= 10; ++i)
            painter.drawLine(m_plotLeft + i * division, m_plotTop, m_plotLeft + i * division,
                             m_plotBottom - 1);
    } else {
        // A line at every whole step of time, labelled with its time.
        const std::int32_t step = GridStepMs(m_duration);
        // The 64-bit counter cannot overflow when the duration is close to the 32-bit maximum. The
        // step is at least 1000, so the loop always advances.
        for (std::int64_t t = 0; t <= m_duration; t += step) {
            const int x = ToPixel(m_plotLeft + m_timeScale * double(t));
            if (timeLabels) {
                painter.setPen(m_colours[kColourText]);
                DrawTextAt(painter, x + 5, rowY, TimeLabel(t));
                // The grid pen must return before the line is drawn, as the text needed a plain
                // colour.
                painter.setPen(m_pens[kColourGrid]);
            }
            painter.drawLine(x, m_plotTop, x, m_plotBottom - 1);
        }
    }

    if (m_style & kStyleThreeBands) {
        painter.setPen(m_colours[kColourText]);
        // Marks go at the middle of each third, which is 1, 3 and 5 sixths down: for a height of
        // 120 at 20, 60 and 100, raised by half the font height.
        const int band = height / 6;
        for (int k = 1; k <= 5; k += 2)
            DrawTextAt(painter, m_plotRight + 3, m_plotTop + k * band - m_fontHeight / 2,
                       QStringLiteral("0"));
    } else if (!m_samples.empty()) {
        PaintGScale(painter);
    }
}

void CGSensorGraph::PaintGScale(QPainter &painter) const
{
    // The samples count 1/100 g: dotted lines at each whole g the plot
    // holds, labelled at the plot's right end in the grid's colour.
    if (m_range <= 0)
        return;
    // Pixels per g. With a range of 400 and a plot 100 pixels high this is 25, so from zero at 48
    // the +1 g line falls at 23 and the -1 g line at 73.
    const double perG = 100.0 * (m_plotBottom - m_plotTop) / m_range;
    const int zero = m_plotTop + (m_plotBottom - m_plotTop) / 6 * 3;
    QPen dotted = m_pens[kColourGrid];
    dotted.setStyle(Qt::DotLine);
    const QFontMetrics metrics(m_font);
    // An opaque text background would blot out the grid beneath the labels. The mode is set back
    // at the end for the caller.
    painter.setBackgroundMode(Qt::TransparentMode);
    for (int g = -4; g <= 4; ++g) {
        const int y = ToPixel(zero - g * perG);
        // Skips a mark whose label would stick out above or below the plot.
        if (y - metrics.ascent() / 2 < m_plotTop || y + metrics.ascent() / 2 > m_plotBottom)
            continue;
        if (g != 0) {
            painter.setPen(dotted);
            painter.drawLine(m_plotLeft, y, m_plotRight - 1, y);
        }
        const QString text = g == 0 ? QStringLiteral("0 g")
                                    : QString(g > 0 ? QChar(u'+') : QChar(0x2212)) +
                                          QString::number(std::abs(g)) + QStringLiteral(" g");
        painter.setPen(m_pens[kColourGrid].color());
        painter.drawText(
            QPoint(m_plotRight - 3 - metrics.horizontalAdvance(text), y + metrics.ascent() / 2 - 1), text);
    }
    painter.setBackgroundMode(Qt::OpaqueMode);
}

std::int32_t CGSensorGraph::GridStepMs(std::int32_t durationMs)
{
    // Round steps a reader adds up at a glance, the smallest that keeps the
    // grid to ten lines.
    static constexpr std::int32_t kSteps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600};
    // Example: 60000 ms is too long for a 5 s step, which covers 50 s, so 10 s is chosen. A
    // duration of 0 or less gives 1 s, never 0. Above ten hours the step stays at two hours and
    // the number of lines grows.
    for (const std::int32_t seconds : kSteps)
        if (std::int64_t(durationMs) <= std::int64_t(seconds) * 1000 * 10)
            return seconds * 1000;
    return 7200 * 1000;
}

QString CGSensorGraph::TimeLabel(std::int64_t ms)
{
    const std::int64_t seconds = ms / 1000;
    if (seconds < 60)
        return QString::number(seconds);
    // Minutes are not split into hours: 75000 ms reads "1:15" and 3600000 ms reads "60:00".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Drawn on every paint rather than cached, because the values follow m_current.
void CGSensorGraph::PaintLabels(QPainter &painter) const
{
    if (!(m_style & kStyleLabels))
        return;
    painter.setFont(m_font);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(m_colours[kColourBackground]);

    const CGSensorItem none;
    const CGSensorItem &sample = m_samples.empty() ? none : m_samples[m_current];
    const std::int32_t values[3] = {sample.x, sample.y, sample.z};
    const char letters[3] = {'X', 'Y', 'Z'};
    const bool column = m_style & kStyleLabelColumn;
    // In a column the three labels share the right edge and stand at top, middle and bottom;
    // otherwise they share one row at left, centre and right.
    const Qt::Alignment alignments[3] = {
        column ? Qt::AlignRight | Qt::AlignTop : Qt::AlignLeft | Qt::AlignVCenter,
        column ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignHCenter | Qt::AlignVCenter,
        column ? Qt::AlignRight | Qt::AlignBottom : Qt::AlignRight | Qt::AlignVCenter,
    };
    const QRect box = LabelBox();
    for (int axis = 0; axis < 3; ++axis) {
        const QString text = (m_style & kStyleLabelValues)
                                 ? QString::asprintf("%c %4d", letters[axis], values[axis])
                                 : QString(QLatin1Char(letters[axis]));
        painter.setPen(m_colours[kColourX + axis]);
        // TextDontClip lets a label run past a box that is too small for it, such as the 5 x 5
        // one.
        painter.drawText(box, static_cast<int>(alignments[axis] | Qt::TextSingleLine | Qt::TextDontClip),
                         text);
    }
}

void CGSensorGraph::PaintCurves(QPainter &painter) const
{
    // No curve without a line to draw, and none while the range would make
    // the vertical scale infinite or turn the curves upside down.
    if (m_samples.size() < 2 || m_range <= 0)
        return;
    const double h6 = (m_plotBottom - m_plotTop) / 6.0;
    const bool bands = m_style & kStyleThreeBands;
    // Baselines for X, Y and Z. With bands and a height of 120 they are 20, 60 and 100 below the
    // plot's top; without bands all three lie at 60.
    const double zero[3] = {
        std::trunc(m_plotTop + (bands ? h6 : 3 * h6)),
        std::trunc(m_plotTop + 3 * h6),
        std::trunc(m_plotTop + (bands ? 5 * h6 : 3 * h6)),
    };
    // The range fills one band, or the whole plot without bands. For a height of 120 and a range
    // of 200 that is 0.2 or 0.6 pixels per unit, so a value of 100 rises 20 or 60 pixels.
    const double scale = bands ? 2 * h6 / m_range : static_cast<double>(m_plotBottom - m_plotTop) / m_range;

    QPolygon points(static_cast<int>(m_samples.size()));
    for (int axis = 0; axis < 3; ++axis) {
        for (std::size_t i = 0; i < m_samples.size(); ++i) {
            const CGSensorItem &s = m_samples[i];
            const std::int32_t value = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
            // y grows downwards, so the scaled value is subtracted. Each point is overwritten for
            // the next axis, which lets one polygon serve all three.
            points[static_cast<int>(i)] = QPoint(PointX(s.tag), ToPixel(zero[axis] - value * scale));
        }
        painter.setPen(m_pens[kColourX + axis]);
        painter.drawPolyline(points);
    }
}

void CGSensorGraph::PaintPositionLine(QPainter &painter) const
{
    const int x = PositionX();
    painter.setPen(m_pens[kColourPosition]);
    painter.drawLine(x, m_plotTop, x, m_plotBottom - 1);
}

void CGSensorGraph::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    // Layers are sized in device pixels, so a move to a screen with another ratio rebuilds them
    // too: 300 x 100 at ratio 2 needs 600 x 200. Setting the ratio on the pixmap keeps the
    // painting code in widget coordinates.
    const QSize pixels = size() * ratio;
    if (m_baseLayer.size() != pixels) {
        m_baseLayer = QPixmap(pixels);
        m_baseLayer.setDevicePixelRatio(ratio);
        QPainter layer(&m_baseLayer);
        PaintBase(layer);
    }
    if (m_curveLayer.size() != pixels) {
        m_curveLayer = QPixmap(pixels);
        m_curveLayer.setDevicePixelRatio(ratio);
        m_curveLayer.fill(Qt::transparent);
        QPainter layer(&m_curveLayer);
        PaintCurves(layer);
    }

    // Qt's backing store is the off-screen buffer: the screen receives only
    // the finished picture.
    QPainter painter(this);
    // The order is the stacking: labels have an opaque background and would erase curves drawn
    // before them, and the position line must stay visible above everything.
    painter.drawPixmap(0, 0, m_baseLayer);
    PaintLabels(painter);
    painter.drawPixmap(0, 0, m_curveLayer);
    PaintPositionLine(painter);
}

void CGSensorGraph::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ComputeLayout(); // Qt paints the new size next
}

void CGSensorGraph::mousePressEvent(QMouseEvent *event)
{
    const int x = static_cast<int>(event->position().x());
    // A time scale of 0 (no duration yet, or cleared) maps no pixel to a time.
    if (event->button() == Qt::LeftButton && !m_samples.empty() && m_current >= 0 && m_timeScale > 0 &&
        x >= m_plotLeft && x <= m_plotRight) {
        // Inverse of PointX: with 0.005 pixels per ms, a click 100 pixels into the plot means
        // 20000 ms. The clamp keeps the conversion to unsigned in range at a very small scale.
        const auto t = static_cast<std::int64_t>((x - m_plotLeft) / m_timeScale);
        m_current = SampleAt(static_cast<std::uint32_t>(std::clamp<std::int64_t>(t, 0, UINT32_MAX)));
        // The line moves to the clicked moment now, not when playback next
        // brings a position of another sample.
        update();
        const std::int32_t tag = m_samples[m_current].tag;
        // A sample at or past the duration still moves the line but asks for no seek.
        if (tag < m_duration)
            Q_EMIT SeekRequested(qint64(tag));
    }
    // The base handler ignores the event, so the press also travels on to the parent widget, even
    // after a seek request.
    QWidget::mousePressEvent(event);
}

} // namespace drivingdata
