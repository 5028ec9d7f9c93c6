#pragma once

#include "drivingdata/CGpsArray.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace app
{

// The time of day of the moment on screen: the recorder's clock when the
// recording began (from its name) plus the position, corrected by the GPS
// when the recording has fixes.
//
// The fixes tell UTC; the recorder's clock runs in its owner's zone and may
// have drifted. Their difference is split into the zone (the nearest quarter
// hour, as zones go) and the drift (the rest, within 7.5 minutes either
// way); only the drift is taken away, so the clock shows the local time the
// recorder meant, set right.
class ShownClock
{
public:
    // A recording opened: its clock (invalid when its name gives none) and
    // its valid fixes, in media time.
    void Open(const QDateTime &recorderStart, const drivingdata::CGpsArray &fixes);
    void Close();

    // "HH:MM:SS" at ms into the recording; empty when there is no clock.
    QString TextAt(std::int64_t ms) const;
    // The recorder clock's drift against the GPS, in seconds; none without a fix.
    std::optional<double> DriftSeconds() const { return m_drift; }

private:
    QDateTime m_start;
    std::optional<double> m_drift;
};

} // namespace app
