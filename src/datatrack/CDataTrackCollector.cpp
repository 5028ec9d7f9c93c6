/*
 * Pulls lines from a source until it ends or keeps failing, and lets the parser's flags decide
 * which container each parsed line feeds. Speed readings gather in a CSpeedReadings on the way and
 * are taken out only after the final reading has been appended.
 */
#include "datatrack/CDataTrackCollector.h"

#include "drivingdata/CSpeedReadings.h"
#include "drivingdata/CTextParser.h"

#include <algorithm>
#include <climits>

namespace datatrack
{

using drivingdata::CGps;
using drivingdata::CSpeedItem;

namespace
{

// The reading in force from the end of the recording on: the last GPS line's
// speed, at the duration.
CSpeedItem FinalReading(const CGps &lastFix, std::int64_t durationMs)
{
    // A duration beyond 32 bits is held at the limit instead of wrapping round.
    return CSpeedItem{std::int32_t(std::clamp<std::int64_t>(durationMs, INT_MIN, INT_MAX)), 0, lastFix.speed,
                      lastFix.valid};
}

} // namespace

CCollectedTrack CDataTrackCollector::Collect(drivingdata::CTextParser &parser, const ReadLine &read,
                                             std::int64_t durationMs, drivingdata::CGpsArray *fixes)
{
    CCollectedTrack track;
    drivingdata::CSpeedReadings speeds;
    QByteArray line;
    int failedInARow = 0;
    for (;;) {
        int timeMs = 0;
        line.clear();
        const int result = read(line, timeMs);
        if (result == CDataTrackReader::kEndOfTrack)
            break;
        if (result != CDataTrackReader::kLine) {
            ++track.failures;
            // The count restarts at each line read, so 255 failures, one line and 255 more
            // failures do not end the loop; the 256th in a row does.
            if (++failedInARow >= kMaxConsecutiveFailures) {
                track.gaveUp = true;
                break;
            }
            continue;
        }
        failedInARow = 0;
        ++track.lines;
        if (line.size() > drivingdata::CTextParser::kMaxLine)
            line.truncate(drivingdata::CTextParser::kMaxLine);
        // A line the parser turns down has already been counted in lines.
        if (!parser.ParseLine(timeMs, line))
            continue;
        if (parser.GSensorFlag()) {
            track.samples.push_back(parser.CurrentSample());
        } else if (parser.PulseFlag()) {
            speeds.MergePulse(parser.CurrentPulse());
        } else {
            const CGps &fix = parser.CurrentFix();
            // Stored before the validity check, so an invalid last GPS line makes the final
            // reading invalid too.
            track.lastFix = fix;
            if (!fix.valid)
                continue;
            track.route.push_back({fix.tag, drivingdata::ToDegrees(double(fix.latitude) * 0.01),
                                   drivingdata::ToDegrees(double(fix.longitude) * 0.01)});
            speeds.Add(CSpeedItem{fix.tag, fix.time, fix.speed, fix.valid});
            if (fixes)
                fixes->append(fix);
        }
    }
    // Reached however the loop ended, so a collection that gave up also gets its final reading.
    speeds.Append(FinalReading(track.lastFix, durationMs));
    track.speeds = speeds.Take();
    return track;
}

CCollectedTrack CDataTrackCollector::Empty(std::int64_t durationMs)
{
    CCollectedTrack track;
    track.speeds.push_back(FinalReading(track.lastFix, durationMs));
    return track;
}

} // namespace datatrack
