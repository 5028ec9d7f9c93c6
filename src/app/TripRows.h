#pragma once

#include "drivingdata/CTripMeter.h"
#include "recordings/CTripCatalogue.h"

#include <QString>

namespace app
{

// The texts of one row of the trip list.
struct TripRow {
    QString start;    // the user's short date form and the time of day
    QString duration; // "HH:MM:SS"
    QString distance; // "43.0 km" or "26.7 mi"
    QString topSpeed; // "103 km/h" or "64 mph"; empty when no fix gave a speed
    QString jolts;
    QString events;
};

// The row of a trip with its figures; mph for a speed unit of mph.
TripRow TripRowTexts(const Trip &trip, const drivingdata::TripFigures &figures, int jolts, bool mph);

} // namespace app
