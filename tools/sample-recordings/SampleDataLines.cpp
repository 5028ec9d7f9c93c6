#include "SampleDataLines.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace samples
{

namespace
{

// One count of a raw G-sensor byte is 1/20 g; 0x80 is no acceleration, smaller
// bytes are positive (the model parser decodes 5 x (128 - b), in 1/100 g).
constexpr double kGPerCount = 0.05;
constexpr double kGravity = 9.80665;

unsigned char AxisByte(double g)
{
    const long counts = std::lround(g / kGPerCount);
    return static_cast<unsigned char>(std::clamp(128L - counts, 0L, 255L));
}

// Small deterministic road noise (xorshift), so every run writes the same file.
class Noise
{
public:
    explicit Noise(unsigned seed) : m_state(seed ? seed : 0x9e3779b9u) {}
    double Next() // -1 .. 1
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return double(m_state % 2001u) / 1000.0 - 1.0;
    }

private:
    unsigned m_state;
};

QByteArray NmeaChecksummed(const QByteArray &body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", sum);
    return "G$" + body + tail;
}

// ddmm.mmmmm (or dddmm.mmmmm) and the hemisphere letter.
QByteArray NmeaCoordinate(double degrees, int degreeDigits, char positive, char negative)
{
    const char hemisphere = degrees < 0 ? negative : positive;
    double a = std::abs(degrees);
    int whole = static_cast<int>(a);
    double minutes = (a - whole) * 60.0;
    if (minutes >= 59.999995) { // would print as 60.00000
        ++whole;
        minutes = 0;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%08.5f,%c", degreeDigits, whole, minutes, hemisphere);
    return text;
}

RoutePoint PointAt(const SampleRoute &route, const DataLinePlan &plan, int second)
{
    if (plan.kind == RecordingKind::Parking) {
        RoutePoint p = route.At(plan.routeSecond);
        p.speedMs = 0;
        return p;
    }
    return route.At(plan.routeSecond + second);
}

} // namespace

double SpeedKmhAt(const SampleRoute &route, const DataLinePlan &plan, int timeMs)
{
    const int s = timeMs / 1000;
    const double f = (timeMs % 1000) / 1000.0;
    const double a = PointAt(route, plan, s).speedMs, b = PointAt(route, plan, s + 1).speedMs;
    return (a + (b - a) * f) * 3.6;
}

std::vector<DataLine> MakeDataLines(const SampleRoute &route, const DataLinePlan &plan)
{
    std::vector<DataLine> lines;
    Noise noise(static_cast<unsigned>(plan.routeSecond * 7919 + plan.seconds));
    const int samples = plan.seconds * 1000 / kGSensorPeriodMs;
    const int middle = samples / 2;

    for (int s = 0; s < plan.seconds; ++s) {
        const RoutePoint here = PointAt(route, plan, s);
        const RoutePoint next = PointAt(route, plan, s + 1);
        // Longitudinal from the change of speed, lateral from the turn rate.
        const double along = (next.speedMs - here.speedMs) / kGravity;
        double turn = next.courseDeg - here.courseDeg;
        turn = std::remainder(turn, 360.0) * std::numbers::pi / 180.0;
        const double across = here.speedMs * turn / kGravity;

        for (int k = 0; k < 1000 / kGSensorPeriodMs; ++k) {
            const int index = s * (1000 / kGSensorPeriodMs) + k;
            const double moving = here.speedMs > 0.5 ? 1.0 : 0.1;
            double x = along + 0.03 * moving * noise.Next();
            double y = across + 0.03 * moving * noise.Next();
            double z = 0.05 * moving * noise.Next();
            // A pothole every ten seconds: the upward jolt saturates the
            // sensor (byte 0x00), the rebound the other way (0xFF).
            if (plan.kind != RecordingKind::Parking && index % 100 == 55) {
                z = 10.0;
            } else if (plan.kind != RecordingKind::Parking && index % 100 == 56) {
                z = -10.0;
            }
            if (plan.kind == RecordingKind::Event && index >= middle - 1 && index <= middle + 1) {
                x = index == middle ? -10.0 : 10.0; // hard hit from behind: 0xFF, 0x00, 0xFF
                y = index == middle ? 2.5 : 0.0;
            }
            if (plan.kind == RecordingKind::Parking && index == middle) {
                y = 10.0; // someone knocks into the parked car
                z = -1.2;
            }
            QByteArray line("M", 1);
            line.append(static_cast<char>(AxisByte(x)));
            line.append(static_cast<char>(AxisByte(y)));
            line.append(static_cast<char>(AxisByte(z)));
            lines.push_back({index * kGSensorPeriodMs, line});
        }

        const QDateTime utc = plan.startUtc.addSecs(s).toUTC();
        const QByteArray date = QLocale::c().toString(utc.date(), QStringLiteral("ddMMyy")).toLatin1();
        const QByteArray time = QLocale::c().toString(utc.time(), QStringLiteral("HHmmss")).toLatin1();
        QByteArray body;
        if (plan.gps) {
            char numbers[64];
            std::snprintf(numbers, sizeof numbers, "%.3f,%.2f", here.speedMs * 3600.0 / 1852.0,
                          here.courseDeg);
            body = "GPRMC," + time + ".00,A," + NmeaCoordinate(here.latitude, 2, 'N', 'S') + ',' +
                   NmeaCoordinate(here.longitude, 3, 'E', 'W') + ',' + numbers + ',' + date + ",,,A";
        } else {
            // A receiver without a fix still knows the time.
            body = "GPRMC," + time + ".00,V,,,,,,," + date + ",,,N";
        }
        lines.push_back({s * 1000 + kRmcOffsetMs, NmeaChecksummed(body)});

        if (plan.pulse) {
            // The pulse line carries the recorder's clock (local time) of the
            // same second as the RMC sentence, so the two readings pair up.
            const QDateTime local = utc.toLocalTime();
            char text[40];
            std::snprintf(
                text, sizeof text, "P$%s %s %06.2f",
                QLocale::c().toString(local.date(), QStringLiteral("ddMMyy")).toLatin1().constData(),
                QLocale::c().toString(local.time(), QStringLiteral("HHmmss")).toLatin1().constData(),
                std::min(999.99, here.speedMs * 3.6 * kPulseFactor));
            lines.push_back({s * 1000 + kPulseOffsetMs, QByteArray(text)});
        }
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const DataLine &a, const DataLine &b) { return a.timeMs < b.timeMs; });
    return lines;
}

} // namespace samples
