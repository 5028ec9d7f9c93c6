/*
 * Open works out once how far the recorder's clock is off, TextAt adds that to each position, and
 * Close forgets both clock and drift, after which TextAt gives an empty text.
 */
#include "app/ShownClock.h"

#include <cmath>

namespace app
{

namespace
{
constexpr double kZoneStepS = 15 * 60;
}

void ShownClock::Open(const QDateTime &recorderStart, const drivingdata::CGpsArray &fixes)
{
    m_start = recorderStart;
    m_drift.reset();
    if (!m_start.isValid())
        return;
    // The mean over every fix: a receiver's second is coarse, the recording's
    // many fixes make it fine.
    double sum = 0;
    int count = 0;
    for (const drivingdata::CGps &f : fixes) {
        if (!f.valid || f.time <= 0)
            continue;
        sum += double(f.time) - (double(m_start.toSecsSinceEpoch()) + f.tag / 1000.0);
        ++count;
    }
    if (count == 0)
        return;
    const double offset = sum / count;
    // An offset of 3610 s is about 4.01 steps, rounded to 4, so 3600 s count as zone and a drift
    // of 10 s remains.
    m_drift = offset - std::round(offset / kZoneStepS) * kZoneStepS;
}

void ShownClock::Close()
{
    m_start = {};
    m_drift.reset();
}

QString ShownClock::TextAt(std::int64_t ms) const
{
    if (!m_start.isValid())
        return {};
    const std::int64_t driftMs = m_drift ? std::llround(*m_drift * 1000) : 0;
    return m_start.addMSecs(ms + driftMs).toString(QStringLiteral("HH:mm:ss"));
}

} // namespace app
