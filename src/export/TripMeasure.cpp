#include "export/TripMeasure.h"

#include "datatrack/CDataTrackCollector.h"
#include "datatrack/CMp4DataTrack.h"
#include "drivingdata/CV900Parser.h"
#include "export/JoltFinder.h"

namespace exporting
{

TripMeasurement MeasureTrip(const Trip &trip)
{
    TripMeasurement m;
    drivingdata::CTripMeter meter;
    for (int i = 0; i < trip.recordings.size(); ++i) {
        const QString &path = trip.recordings.at(i).path;
        datatrack::CMp4DataTrack track;
        QString error;
        if (!track.Open(path, error)) {
            m.problems << error;
            continue;
        }
        if (!track.HasDataTrack())
            continue; // pictures only: nothing to measure
        drivingdata::CV900Parser parser;
        drivingdata::CGpsArray fixes;
        const datatrack::CCollectedTrack collected = datatrack::CDataTrackCollector::Collect(
            parser, [&track](QByteArray &line, int &timeMs) { return track.ReadLine(line, timeMs); },
            track.DurationMs(), &fixes);
        const std::int32_t offset = std::int32_t(trip.OffsetMsOf(i));
        for (drivingdata::CGps f : std::as_const(fixes)) {
            f.tag += offset;
            meter.Add(f);
        }
        m.jolts += int(FindJolts(collected.samples).size());
    }
    m.figures = meter.Figures();
    return m;
}

} // namespace exporting
