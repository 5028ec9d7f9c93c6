#pragma once

#include "datatrack/CDataTrackCollector.h"
#include "drivingdata/CGpsArray.h"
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
// jolts of the whole G-sensor track counted.
TripMeasurement MeasureTrip(const Trip &trip);

// The data tracks of recordings played one after another, each moved to
// where it starts (offsetsMs, one a recording) on one clock: the views' whole
// track of a trip. Valid fixes are appended to fixes when given. A recording
// whose track cannot be read adds nothing but its reason to problems.
datatrack::CCollectedTrack CollectTripTrack(const QStringList &fronts, const QList<std::int64_t> &offsetsMs,
                                            bool pulse, drivingdata::CGpsArray *fixes = nullptr,
                                            QStringList *problems = nullptr);

} // namespace exporting
