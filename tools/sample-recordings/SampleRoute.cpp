/*
 * Turns a GPX document into a list of points one second apart and answers where the car is at a
 * given second. LoadGpx collects the raw points, resamples them when their times allow, then
 * derives from the positions the speeds and courses that are lacking. At only reads the finished
 * list, folding seconds outside the drive back onto it, so a load must come first for it to give
 * more than zeros.
 */
#include "SampleRoute.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cmath>
#include <numbers>

namespace samples
{

namespace
{

constexpr double kEarthRadiusM = 6371000.0;

double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// Great-circle distance by the haversine formula; 0.001 degrees of latitude come to about 111.2 m.
// The limit of 1.0 keeps rounding from pushing asin out of its range.
double DistanceM(const RoutePoint &a, const RoutePoint &b)
{
    const double dLat = Radians(b.latitude - a.latitude);
    const double dLon = Radians(b.longitude - a.longitude);
    const double h = std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(Radians(a.latitude)) *
                                                                   std::cos(Radians(b.latitude)) *
                                                                   std::sin(dLon / 2) * std::sin(dLon / 2);
    return 2 * kEarthRadiusM * std::asin(std::min(1.0, std::sqrt(h)));
}

// Bearing at a towards b, clockwise from north. atan2 gives -180 to 180, so due west comes out as
// -90 and is turned into 270.
double BearingDeg(const RoutePoint &a, const RoutePoint &b)
{
    const double lat1 = Radians(a.latitude), lat2 = Radians(b.latitude);
    const double dLon = Radians(b.longitude - a.longitude);
    const double y = std::sin(dLon) * std::cos(lat2);
    const double x = std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) * std::cos(dLon);
    const double deg = std::atan2(y, x) * 180.0 / std::numbers::pi;
    return std::fmod(deg + 360.0, 360.0);
}

// A point as read. The flags tell a given zero from a value that was absent.
struct RawPoint {
    RoutePoint point;
    bool hasSpeed = false;
    bool hasCourse = false;
    QDateTime time;
};

} // namespace

// Parse errors and an empty track return before m_points is touched, so a route loaded earlier
// survives them.
bool SampleRoute::LoadGpx(const QByteArray &gpx, QString &error)
{
    std::vector<RawPoint> raw;
    QXmlStreamReader xml(gpx);
    RawPoint *current = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // The name without its namespace prefix, so a speed or course inside an extension
            // element is picked up too.
            const auto name = xml.name();
            if (name == QLatin1String("trkpt") || name == QLatin1String("rtept")) {
                RawPoint p;
                bool okLat = false, okLon = false;
                p.point.latitude = xml.attributes().value(QLatin1String("lat")).toDouble(&okLat);
                p.point.longitude = xml.attributes().value(QLatin1String("lon")).toDouble(&okLon);
                // An unreadable latitude or longitude fails the whole load, while an unreadable
                // speed or course below is merely ignored.
                if (!okLat || !okLon || std::abs(p.point.latitude) > 90 ||
                    std::abs(p.point.longitude) > 180) {
                    error = QStringLiteral("route: bad coordinates at line %1").arg(xml.lineNumber());
                    return false;
                }
                raw.push_back(p);
                // Points into the vector, which may move when it grows; it is set anew after every
                // push_back for that reason.
                current = &raw.back();
            } else if (current && name == QLatin1String("time")) {
                current->time = QDateTime::fromString(xml.readElementText().trimmed(), Qt::ISODateWithMs);
            } else if (current && name == QLatin1String("speed")) {
                bool ok = false;
                const double v = xml.readElementText().trimmed().toDouble(&ok);
                if (ok && std::isfinite(v) && v >= 0) {
                    current->point.speedMs = v;
                    current->hasSpeed = true;
                }
            } else if (current && name == QLatin1String("course")) {
                bool ok = false;
                const double v = xml.readElementText().trimmed().toDouble(&ok);
                if (ok && std::isfinite(v)) {
                    // Brings any angle into 0 to 360: -90 becomes 270 and 725 becomes 5. The inner
                    // fmod alone would keep the minus sign.
                    current->point.courseDeg = std::fmod(std::fmod(v, 360.0) + 360.0, 360.0);
                    current->hasCourse = true;
                }
            }
        } else if (xml.isEndElement() &&
                   (xml.name() == QLatin1String("trkpt") || xml.name() == QLatin1String("rtept"))) {
            // Keeps a time or speed element outside the points from being credited to the last
            // one.
            current = nullptr;
        }
    }
    if (xml.hasError()) {
        error = QStringLiteral("route: %1 at line %2").arg(xml.errorString()).arg(xml.lineNumber());
        return false;
    }
    if (raw.empty()) {
        error = QStringLiteral("route: no track points");
        return false;
    }

    bool anySpeed = false, anyCourse = false;
    // One given speed is enough to turn off deriving speeds for the whole route; the points
    // without one keep their 0.
    for (const RawPoint &p : raw) {
        anySpeed |= p.hasSpeed;
        anyCourse |= p.hasCourse;
    }

    // Resample by time to one point a second when the times allow it.
    bool timed = true;
    // One missing or backward step in time rules out resampling. Equal times are allowed.
    for (size_t i = 0; i < raw.size(); ++i)
        if (!raw[i].time.isValid() || (i > 0 && raw[i].time < raw[i - 1].time))
            timed = false;
    m_points.clear();
    m_startUtc = timed ? raw.front().time.toUTC() : QDateTime();
    if (timed) {
        const qint64 t0 = raw.front().time.toMSecsSinceEpoch();
        const qint64 span = raw.back().time.toMSecsSinceEpoch() - t0;
        size_t j = 0;
        // A last part of a second is dropped: a span of 2500 ms gives points at 0, 1000 and 2000.
        for (qint64 ms = 0; ms <= span; ms += 1000) {
            // Moves j to the last raw point at or before this moment. It never goes back, so the
            // whole resampling is one pass.
            while (j + 1 < raw.size() && raw[j + 1].time.toMSecsSinceEpoch() - t0 <= ms)
                ++j;
            RawPoint p = raw[j];
            if (j + 1 < raw.size()) {
                const qint64 a = raw[j].time.toMSecsSinceEpoch() - t0;
                const qint64 b = raw[j + 1].time.toMSecsSinceEpoch() - t0;
                // Share of the way to the next raw point: with points at 0 and 4000 ms, 1000 ms
                // gives 0.25.
                const double f = b > a ? double(ms - a) / double(b - a) : 0.0;
                const RoutePoint &n = raw[j + 1].point;
                p.point.latitude += (n.latitude - p.point.latitude) * f;
                p.point.longitude += (n.longitude - p.point.longitude) * f;
                p.point.speedMs += (n.speedMs - p.point.speedMs) * f;
            }
            m_points.push_back(p.point);
        }
        // Interpolating an angle across north goes the wrong way: courses of
        // resampled points always follow from the positions.
        anyCourse = false;
    } else {
        for (const RawPoint &p : raw)
            m_points.push_back(p.point);
    }

    // Speeds and courses the GPX did not give follow from the positions.
    for (size_t i = 0; i < m_points.size(); ++i) {
        // Each point looks ahead to the next, and the last reuses the step before it. With three
        // points the pairs are 0-1, 1-2 and 1-2; a single point is paired with itself.
        const size_t a = i + 1 < m_points.size() ? i : (i > 0 ? i - 1 : i);
        const size_t b = std::min(a + 1, m_points.size() - 1);
        // The points are one second apart, so the distance in metres is also the speed in metres
        // per second.
        if (!anySpeed)
            m_points[i].speedMs = a == b ? 0.0 : DistanceM(m_points[a], m_points[b]);
        // Steps of 0.3 m or less are too short to give a meaningful direction.
        if (!anyCourse && a != b && DistanceM(m_points[a], m_points[b]) > 0.3)
            m_points[i].courseDeg = BearingDeg(m_points[a], m_points[b]);
        else if (!anyCourse && i > 0)
            m_points[i].courseDeg = m_points[i - 1].courseDeg; // standing still: keep the heading
    }
    return true;
}

bool SampleRoute::LoadBuiltIn(QString &error)
{
    QFile file(QStringLiteral(":/routes/garmin-virb-ultra-30-output.gpx"));
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("route: the built-in drive is missing");
        return false;
    }
    return LoadGpx(file.readAll(), error);
}

RoutePoint SampleRoute::At(long long second) const
{
    if (m_points.empty())
        return {};
    const long long n = static_cast<long long>(m_points.size());
    // A single point would make the period below 0, and the remainder by 0 is undefined.
    if (n == 1)
        return m_points.front();
    // Forwards 0 .. n-1, then backwards n-2 .. 1, and round again.
    const long long period = 2 * (n - 1);
    // With 5 points the period is 8: second 5 gives point 3, second 7 point 1, second 8 point 0
    // again. The remainder of a negative second is negative, so -1 is lifted to 7.
    long long k = second % period;
    if (k < 0)
        k += period;
    if (k < n)
        return m_points[static_cast<size_t>(k)];
    RoutePoint p = m_points[static_cast<size_t>(period - k)];
    // Driving back means facing the other way: 270 becomes 90. The speed stays as it was.
    p.courseDeg = std::fmod(p.courseDeg + 180.0, 360.0);
    return p;
}

} // namespace samples
