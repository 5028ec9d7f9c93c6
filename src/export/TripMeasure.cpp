/*
 * Joins the data tracks of several recordings on one clock and measures the trip from the result.
 * CollectTripTrack opens and parses the recordings one by one and shifts each tag by that
 * recording's offset. MeasureTrip passes the joined fixes to the trip meter and the joined samples
 * to FindJolts.
 */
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
    QStringList fronts;
    QList<std::int64_t> offsets;
    for (int i = 0; i < trip.recordings.size(); ++i) {
        fronts << trip.recordings.at(i).path;
        offsets << trip.OffsetMsOf(i);
    }
    drivingdata::CGpsArray fixes;
    const datatrack::CCollectedTrack whole = CollectTripTrack(fronts, offsets, false, &fixes, &m.problems);
    drivingdata::CTripMeter meter;
    for (const drivingdata::CGps &f : std::as_const(fixes))
        meter.Add(f);
    m.figures = meter.Figures();
    // Counted over the joined samples, so a jolt that runs across the join of two recordings
    // counts once. FindJolts needs ascending tags, hence the recordings have to come in time
    // order.
    m.jolts = int(FindJolts(whole.samples).size());
    return m;
}

datatrack::CCollectedTrack CollectTripTrack(const QStringList &fronts, const QList<std::int64_t> &offsetsMs,
                                            bool pulse, drivingdata::CGpsArray *fixes, QStringList *problems)
{
    datatrack::CCollectedTrack whole;
    // Stops at the shorter list, so a path without an offset is left out.
    for (qsizetype i = 0; i < fronts.size() && i < offsetsMs.size(); ++i) {
        datatrack::CMp4DataTrack track;
        QString error;
        if (!track.Open(fronts.at(i), error)) {
            if (problems)
                *problems << error;
            continue;
        }
        if (!track.HasDataTrack())
            continue; // pictures only
        // A new parser for each recording, so no parser state carries over from the one before.
        drivingdata::CV900Parser parser;
        parser.SetPulseSwitch(pulse ? 1 : 0);
        drivingdata::CGpsArray partFixes;
        datatrack::CCollectedTrack part = datatrack::CDataTrackCollector::Collect(
            parser, [&track](QByteArray &line, int &timeMs) { return track.ReadLine(line, timeMs); },
            track.DurationMs(), &partFixes);
        // A sample tagged 500 in a recording that starts at 60000 ms ends up at 60500. Samples,
        // route, speeds and fixes take the same shift, which keeps them aligned with each other.
        const std::int32_t offset = std::int32_t(offsetsMs.at(i));
        for (auto s : part.samples) {
            s.tag += offset;
            whole.samples.push_back(s);
        }
        for (auto p : part.route) {
            p.tag += offset;
            whole.route.push_back(p);
        }
        for (auto r : part.speeds) {
            r.tag += offset;
            whole.speeds.push_back(r);
        }
        if (fixes)
            for (drivingdata::CGps f : std::as_const(partFixes)) {
                f.tag += offset;
                fixes->append(f);
            }
        whole.lines += part.lines;
        whole.failures += part.failures;
        whole.lastFix = part.lastFix;
    }
    return whole;
}

} // namespace exporting
