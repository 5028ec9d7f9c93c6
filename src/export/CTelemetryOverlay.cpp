/*
 * Draws the telemetry of one media time onto a picture: a box with the clock, speed and position
 * at the top left and a strip of acceleration curves at the lower left. Draw asks the text methods
 * for their lines, sizes the box to the widest and leaves the curves to DrawStrip. The lookups
 * search the vectors of m_data by tag and rely on their ascending order. Nothing is kept between
 * calls, so moments may be drawn in any order.
 */
#include "export/CTelemetryOverlay.h"

#include <QLocale>

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include <algorithm>

namespace exporting
{

namespace
{

constexpr std::int64_t kStripHalfMs = 5000; // the strip shows 5 s either side of the moment
constexpr double kStripRangeG = 3.0;        // and +-3 g
constexpr double kKmhPerMph = 1.609344;

} // namespace

CTelemetryOverlay::CTelemetryOverlay(Data data) : m_data(std::move(data)) {}

// The last fix at or before atMs, or the first one when atMs lies before them all; null only
// without fixes. With fixes at 1000 and 2000, both 1500 and 500 give the one at 1000.
const drivingdata::CGps *CTelemetryOverlay::FixAt(std::int64_t atMs) const
{
    const auto after = std::upper_bound(m_data.fixes.begin(), m_data.fixes.end(), atMs,
                                        [](std::int64_t t, const drivingdata::CGps &f) { return t < f.tag; });
    if (after == m_data.fixes.begin())
        return m_data.fixes.empty() ? nullptr : &m_data.fixes.front();
    return &*(after - 1);
}

QString CTelemetryOverlay::ClockText(std::int64_t atMs) const
{
    QDateTime at;
    const drivingdata::CGps *fix = FixAt(atMs);
    // A valid recorder clock wins over the fixes' time. With a clock of 12:00:00, atMs 4000 and an
    // error of 1.5 s the result is 12:00:05.5.
    if (m_data.recorderClock.isValid())
        at = m_data.recorderClock.addMSecs(atMs + std::llround(m_data.gpsMinusRecorderS * 1000));
    else if (fix && fix->time > 0)
        at = QDateTime::fromSecsSinceEpoch(fix->time, Qt::UTC).addMSecs(atMs - fix->tag).toLocalTime();
    if (!at.isValid())
        return {};
    return QLocale::c().toString(at, QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('.') +
           QString::number(at.time().msec() / 100);
}

QString CTelemetryOverlay::SpeedText(std::int64_t atMs) const
{
    const drivingdata::CSpeedItem *reading = nullptr;
    for (const drivingdata::CSpeedItem &r : m_data.speeds) {
        if (r.tag > atMs)
            break;
        reading = &r;
    }
    // Before the first reading, or when the latest one is invalid, dashes appear rather than an
    // older speed that would look current.
    if (!reading || !reading->valid || reading->speed < 0)
        return m_data.mph ? QStringLiteral("--- mph") : QStringLiteral("--- km/h");
    const double v = m_data.mph ? reading->speed / kKmhPerMph : reading->speed;
    return QString::number(v, 'f', 0) + (m_data.mph ? QStringLiteral(" mph") : QStringLiteral(" km/h"));
}

QString CTelemetryOverlay::PositionText(std::int64_t atMs) const
{
    const drivingdata::CGps *fix = FixAt(atMs);
    if (!fix)
        return {};
    const double lat = drivingdata::ToDegrees(double(fix->latitude) * 0.01);
    const double lon = drivingdata::ToDegrees(double(fix->longitude) * 0.01);
    return QStringLiteral("%1° %2  %3° %4")
        .arg(QString::number(std::abs(lat), 'f', 5), lat < 0 ? QStringLiteral("S") : QStringLiteral("N"),
             QString::number(std::abs(lon), 'f', 5), lon < 0 ? QStringLiteral("W") : QStringLiteral("E"));
}

void CTelemetryOverlay::DrawStrip(QPainter &p, const QRect &box, std::int64_t atMs) const
{
    p.fillRect(box, QColor(0, 0, 0, 150));
    const double mid = box.center().y();
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.drawLine(box.left(), int(mid), box.right(), int(mid));
    const auto first =
        std::lower_bound(m_data.samples.begin(), m_data.samples.end(), atMs - kStripHalfMs,
                         [](const drivingdata::CGSensorItem &s, std::int64_t t) { return s.tag < t; });
    const QColor colours[3] = {QColor(255, 96, 96), QColor(96, 255, 96), QColor(96, 160, 255)};
    for (int axis = 0; axis < 3; ++axis) {
        QPainterPath path;
        bool started = false;
        for (auto s = first; s != m_data.samples.end() && s->tag <= atMs + kStripHalfMs; ++s) {
            const double v = axis == 0 ? s->x : axis == 1 ? s->y : s->z;
            // The window's 10000 ms span the box's width: in a box 400 wide the sample at atMs
            // lands 200 from the left.
            const double x =
                box.left() + double(s->tag - (atMs - kStripHalfMs)) * box.width() / (2 * kStripHalfMs);
            // Picture y grows downwards, so positive values are subtracted. A value of 150 is 1.5
            // g and reaches half way up; peaks beyond 3 g are held just inside the edge.
            const double y = mid - std::clamp(v / 100.0 / kStripRangeG, -1.0, 1.0) * (box.height() / 2 - 2);
            started ? path.lineTo(x, y) : path.moveTo(x, y);
            started = true;
        }
        p.setPen(QPen(colours[axis], 1.5));
        p.drawPath(path);
    }
    p.setPen(QPen(QColor(255, 220, 0), 2));
    p.drawLine(box.center().x(), box.top(), box.center().x(), box.bottom());
}

// Sizes follow the picture's height: at 1080 the margin is 27 and the strip runs from 828 for 135
// rows, clear of the bottom twelfth that starts at 990. A caller that reuses a layer must clear
// the returned rectangles first, as the box changes with its texts.
QList<QRect> CTelemetryOverlay::Draw(QImage &picture, std::int64_t atMs) const
{
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const int h = picture.height();
    const int margin = h / 40;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(12, h / 26));
    font.setBold(true);
    p.setFont(font);
    const QStringList lines{ClockText(atMs), SpeedText(atMs), PositionText(atMs)};
    const int lineHeight = p.fontMetrics().height();
    int width = 0;
    for (const QString &l : lines)
        width = std::max(width, p.fontMetrics().horizontalAdvance(l));
    const QRect textBox(margin, margin, width + 2 * margin, lineHeight * int(lines.size()) + margin);
    p.fillRect(textBox, QColor(0, 0, 0, 150));
    p.setPen(Qt::white);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(textBox.left() + margin,
                   textBox.top() + margin / 2 + lineHeight * i + p.fontMetrics().ascent(), lines[i]);

    // Above the frame code's row (the bottom twelfth).
    const int stripHeight = h / 8;
    const QRect strip(margin, h - h / 12 - margin - stripHeight, picture.width() / 4, stripHeight);
    DrawStrip(p, strip, atMs);
    // Antialiased edges reach half a pixel out.
    return {textBox.adjusted(-1, -1, 1, 1), strip.adjusted(-2, -2, 2, 2)};
}

} // namespace exporting
