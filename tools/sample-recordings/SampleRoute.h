#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace samples
{

// One second of a drive: where the car was, how fast and which way it went.
struct RoutePoint {
    double latitude = 0;  // decimal degrees, south negative
    double longitude = 0; // decimal degrees, west negative
    double speedMs = 0;   // metres per second
    double courseDeg = 0; // degrees true, 0 to 360
};

// A drive resampled to one point per second, as the recorder's GPS receiver
// reports it. Seconds beyond the end of the drive run it backwards and then
// forwards again, so recordings of any length stay on real roads.
class SampleRoute
{
public:
    // Reads the track points of a GPX 1.0 or 1.1 document. Points are placed
    // by their times when every point has one (and resampled to 1 Hz),
    // otherwise taken as one point a second.
    bool LoadGpx(const QByteArray &gpx, QString &error);
    // The drive compiled into this library (a real 1 Hz car drive, data/).
    bool LoadBuiltIn(QString &error);

    // The point at a whole second from the start of the drive.
    RoutePoint At(long long second) const;
    // UTC time of the first point; invalid when the GPX had no times.
    QDateTime StartUtc() const { return m_startUtc; }
    int Seconds() const { return static_cast<int>(m_points.size()); }

private:
    std::vector<RoutePoint> m_points;
    QDateTime m_startUtc;
};

} // namespace samples
