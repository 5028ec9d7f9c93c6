#pragma once

#include "datatrack/CDataTrackReader.h"
#include "drivingdata/CGSensorItem.h"
#include "drivingdata/CGps.h"
#include "drivingdata/CGpsArray.h"
#include "drivingdata/CRoutePoint.h"
#include "drivingdata/CSpeedItem.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

namespace drivingdata
{
class CTextParser;
}

namespace datatrack
{

using drivingdata::CRoutePoint;

// What the data track of one recording holds, sorted out for the views: the
// player control hands each container to its view at once.
struct CCollectedTrack {
    std::vector<drivingdata::CGSensorItem> samples; // every G-sensor line, in track order
    std::vector<CRoutePoint> route;                 // valid fixes only
    std::vector<drivingdata::CSpeedItem> speeds;    // fixes, pulse readings merged, final reading
    drivingdata::CGps lastFix;                      // last GPS line read, valid or not
    int lines = 0;                                  // lines read
    int failures = 0;                               // reads that failed
    bool gaveUp = false; // collection ended after a run of failures, not at the end of the track
};

// Reads the whole data track of an open recording through a parser: the one
// place where lines become the views' contents, for the player right after an
// open and for the command line. Widget-free: it fills plain containers, in
// time linear in the number of lines (speed readings: n log n).
class CDataTrackCollector
{
public:
    // The line source, with CDataTrackReader's results: kLine a line,
    // kEndOfTrack after the last one, anything else a failed read.
    using ReadLine = std::function<int(QByteArray &line, int &timeMs)>;

    // A source that keeps failing would hold the window for good; after this
    // many failed reads in a row the collection keeps what it has and ends.
    static constexpr int kMaxConsecutiveFailures = 256;

    // Every line goes to the parser (borrowed). Valid fixes go to the route,
    // to the speed readings (CSpeedReadings::Add) and, when fixes is given,
    // are appended to it; pulse readings are merged into the speed readings
    // (CSpeedReadings::MergePulse); after the last line a final reading at
    // durationMs with the last fix's speed and validity (0 when there was no
    // GPS line) is appended without merging.
    static CCollectedTrack Collect(drivingdata::CTextParser &parser, const ReadLine &read,
                                   std::int64_t durationMs, drivingdata::CGpsArray *fixes = nullptr);
    // The same from the reader. Inline, so that a program collecting from a
    // source of its own links no demuxer.
    static CCollectedTrack Collect(drivingdata::CTextParser &parser, CDataTrackReader &reader,
                                   std::int64_t durationMs, drivingdata::CGpsArray *fixes = nullptr)
    {
        return Collect(
            parser, [&reader](QByteArray &line, int &timeMs) { return reader.ReadLine(line, timeMs); },
            durationMs, fixes);
    }
    // A track of which no line was read: only the final reading, without speed.
    static CCollectedTrack Empty(std::int64_t durationMs);
};

} // namespace datatrack
