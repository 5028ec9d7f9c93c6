#pragma once

#include "drivingdata/CGps.h"

#include <cstdint>

namespace drivingdata
{

// One GPS fix as a trip's figures need it.
struct TripFix {
    double latitude = 0;     // decimal degrees, south negative
    double longitude = 0;    // decimal degrees, west negative
    std::int64_t timeMs = 0; // on the trip's one clock, ascending
    double speedKmh = 0;     // as the receiver reported it
};

// What a trip's fixes tell of it.
struct TripFigures {
    double distanceM = 0;
    double maxSpeedKmh = 0;
    double avgSpeedKmh = 0;    // distance over the time spent moving; 0 when never moving
    std::int64_t movingMs = 0; // time between fixes while moving (at least kMovingKmh)
    int fixes = 0;             // the fixes taken in
    int droppedFixes = 0;      // fixes left out as jumps no car makes
};

// Great-circle distance in metres on the mean earth sphere (haversine).
double GreatCircleMetres(double lat1, double lon1, double lat2, double lon2);

// Sums up a trip's valid fixes one at a time, across its recordings.
//
// Distance is the sum of great-circle distances between consecutive fixes.
// A fix that lies farther from the last one taken than kMaxCarKmh allows in
// the time between them is left out and counted; two such fixes in a row
// that agree with each other mean the last fix taken was the stray one, and
// the trip goes on from them (the step to them still counts for nothing).
// A pair of fixes counts as moving when its speed over ground, from the
// distance and time between them, is at least kMovingKmh.
class CTripMeter
{
public:
    static constexpr double kEarthRadiusM = 6371008.8;
    static constexpr double kMaxCarKmh = 250;
    static constexpr double kMovingKmh = 3;

    void Add(const TripFix &fix);
    // A fix of the data track, its tag on the trip's clock; invalid ones
    // are passed over.
    void Add(const CGps &fix);
    TripFigures Figures() const;

private:
    static bool Plausible(const TripFix &from, const TripFix &to, double metres);
    void Take(const TripFix &fix, double metresFromLast);

    bool m_hasLast = false;
    TripFix m_last;
    bool m_hasStray = false;
    TripFix m_stray;
    TripFigures m_figures;
};

} // namespace drivingdata
