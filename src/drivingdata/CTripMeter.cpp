#include "drivingdata/CTripMeter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drivingdata
{

namespace
{
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
constexpr double kMsPerHourOverM = 3600.0; // metres per ms to km/h
} // namespace

double GreatCircleMetres(double lat1, double lon1, double lat2, double lon2)
{
    const double p1 = lat1 * kRadiansPerDegree;
    const double p2 = lat2 * kRadiansPerDegree;
    const double dp = p2 - p1;
    const double dl = (lon2 - lon1) * kRadiansPerDegree;
    const double h = std::sin(dp / 2) * std::sin(dp / 2) +
                     std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    return 2 * CTripMeter::kEarthRadiusM * std::asin(std::min(1.0, std::sqrt(h)));
}

bool CTripMeter::Plausible(const TripFix &from, const TripFix &to, double metres)
{
    // Fixes of the same instant (or out of order) allow no more than the
    // receiver's own jitter of a second's drive.
    const double ms = double(std::max<std::int64_t>(to.timeMs - from.timeMs, 1000));
    return metres / ms * kMsPerHourOverM <= kMaxCarKmh;
}

void CTripMeter::Take(const TripFix &fix, double metresFromLast)
{
    if (m_hasLast) {
        m_figures.distanceM += metresFromLast;
        const std::int64_t ms = fix.timeMs - m_last.timeMs;
        if (ms > 0 && metresFromLast / double(ms) * kMsPerHourOverM >= kMovingKmh)
            m_figures.movingMs += ms;
        // Only fixes that a step was taken to or from: a stray one's speed
        // is as wrong as its place.
        m_figures.maxSpeedKmh = std::max({m_figures.maxSpeedKmh, m_last.speedKmh, fix.speedKmh});
    }
    m_last = fix;
    m_hasLast = true;
}

void CTripMeter::Add(const TripFix &fix)
{
    ++m_figures.fixes;
    if (!m_hasLast) {
        Take(fix, 0);
        return;
    }
    const double metres = GreatCircleMetres(m_last.latitude, m_last.longitude, fix.latitude, fix.longitude);
    if (Plausible(m_last, fix, metres)) {
        m_hasStray = false;
        Take(fix, metres);
        return;
    }
    if (m_hasStray) {
        const double fromStray =
            GreatCircleMetres(m_stray.latitude, m_stray.longitude, fix.latitude, fix.longitude);
        if (Plausible(m_stray, fix, fromStray)) {
            // The fix taken last was the stray one (the first of a trip can
            // be): the one left out stands for it, and the trip goes on from
            // the two that agree.
            m_hasStray = false;
            m_last = m_stray;
            Take(fix, fromStray);
            return;
        }
    }
    ++m_figures.droppedFixes;
    m_stray = fix;
    m_hasStray = true;
}

void CTripMeter::Add(const CGps &fix)
{
    if (fix.valid)
        Add(TripFix{ToDegrees(double(fix.latitude) * 0.01), ToDegrees(double(fix.longitude) * 0.01), fix.tag,
                    double(fix.speed)});
}

TripFigures CTripMeter::Figures() const
{
    TripFigures f = m_figures;
    f.avgSpeedKmh = f.movingMs > 0 ? f.distanceM / double(f.movingMs) * kMsPerHourOverM : 0;
    return f;
}

} // namespace drivingdata
