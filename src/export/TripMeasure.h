#pragma once

#include "drivingdata/CTripMeter.h"
#include "recordings/CTripCatalogue.h"

#include <QStringList>

namespace exporting
{

// What a trip's data tracks tell of it.
struct TripMeasurement {
    drivingdata::TripFigures figures;
    int jolts = 0;        // of every recording's G-sensor track
    QStringList problems; // the recordings whose track could not be read, with the reason
};

// Reads the data track of each of the trip's recordings straight from its
// index (no demuxer): the fixes, on the trip's clock, into the figures; the
// jolts counted recording by recording.
TripMeasurement MeasureTrip(const Trip &trip);

} // namespace exporting
