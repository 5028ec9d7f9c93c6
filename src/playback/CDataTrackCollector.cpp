/*
 * Turns a data track into containers for the views in one pass. Collect pulls lines from a
 * callback, lets the parser classify each one, and files the result as a sample, a pulse reading
 * or a fix. Fixes and pulses meet in the speed list, where SameTime pairs them by time.
 */
#include "playback/CDataTrackCollector.h"

#include "drivingdata/CTextParser.h"
#include "playback/CDataTrackReader.h"

#include <algorithm>
#include <climits>

namespace playback
{

using drivingdata::CGps;
using drivingdata::CSpeedItem;

namespace
{

// The reading with the same time, or null.
CSpeedItem *SameTime(std::vector<CSpeedItem> &readings, std::int64_t time)
{
    for (CSpeedItem &r : readings) {
        // Stopping early relies on ascending times: with 1000, 2000 and 3000, a search for 2500
        // ends at 3000.
        if (r.time > time)
            return nullptr;
        if (r.time == time)
            return &r;
    }
    return nullptr;
}

} // namespace

void CDataTrackCollector::AddReading(std::vector<CSpeedItem> &readings, const CSpeedItem &r)
{
    if (!SameTime(readings, r.time))
        readings.push_back(r);
}

void CDataTrackCollector::MergePulseReading(std::vector<CSpeedItem> &readings, const CSpeedItem &pulse)
{
    CSpeedItem *match = SameTime(readings, pulse.time);
    if (!match) {
        // Without a partner an invalid pulse keeps its own speed and flag; the -100 is only for a
        // match.
        readings.push_back(pulse);
        return;
    }
    match->speed = pulse.valid ? pulse.speed : -100.0f;
    match->valid = 1;
}

CCollectedTrack CDataTrackCollector::Collect(drivingdata::CTextParser &parser, const ReadLine &read,
                                             std::int64_t durationMs, drivingdata::CGpsArray *fixes)
{
    CCollectedTrack track;
    QByteArray line;
    int failedInARow = 0;
    for (;;) {
        int timeMs = 0;
        line.clear();
        const int result = read(line, timeMs);
        if (result == 38)
            break;
        if (result != 0) {
            ++track.failures;
            if (++failedInARow >= kMaxConsecutiveFailures) {
                track.gaveUp = true;
                break;
            }
            continue;
        }
        // Only an unbroken run ends the loop: 255 failures, one good line and 255 more leave
        // failures at 510 and gaveUp false.
        failedInARow = 0;
        ++track.lines;
        if (line.size() > drivingdata::CTextParser::kMaxLine)
            line.truncate(drivingdata::CTextParser::kMaxLine);
        if (!parser.ParseLine(timeMs, line))
            continue;
        if (parser.GSensorFlag()) {
            track.samples.push_back(parser.CurrentSample());
        } else if (parser.PulseFlag()) {
            MergePulseReading(track.speeds, parser.CurrentPulse());
        } else {
            const CGps &fix = parser.CurrentFix();
            // Stored before the validity test, so the final reading can carry an invalid fix's
            // speed.
            track.lastFix = fix;
            if (!fix.valid)
                continue;
            track.route.push_back({fix.tag, drivingdata::ToDegrees(double(fix.latitude) * 0.01),
                                   drivingdata::ToDegrees(double(fix.longitude) * 0.01)});
            // A fix whose time is already present is dropped from the speeds only; the route and
            // fixes still get it.
            AddReading(track.speeds, CSpeedItem{fix.tag, fix.time, fix.speed, fix.valid});
            if (fixes)
                fixes->append(fix);
        }
    }
    CSpeedItem last;
    // Clamped so that a long duration cannot wrap: 3000000000 ms becomes 2147483647.
    last.tag = std::int32_t(std::clamp<std::int64_t>(durationMs, INT_MIN, INT_MAX));
    last.time = 0;
    last.speed = track.lastFix.speed;
    last.valid = track.lastFix.valid;
    track.speeds.push_back(last);
    return track;
}

CCollectedTrack CDataTrackCollector::Collect(drivingdata::CTextParser &parser, CDataTrackReader &reader,
                                             std::int64_t durationMs, drivingdata::CGpsArray *fixes)
{
    return Collect(
        parser, [&reader](QByteArray &line, int &timeMs) { return reader.ReadLine(line, timeMs); },
        durationMs, fixes);
}

} // namespace playback
