#pragma once

#include "drivingdata/CGSensorItem.h"
#include "drivingdata/CGps.h"
#include "drivingdata/CGpsArray.h"
#include "drivingdata/CSpeedItem.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

namespace drivingdata
{
class CTextParser;
}

namespace playback
{

class CDataTrackReader;

// One point of the route as the map draws it: the media time of its fix and
// the position in decimal degrees.
struct CRoutePoint {
    std::int32_t tag = 0;
    double latitude = 0;
    double longitude = 0;
};

// What the data track of one recording holds, sorted out for the views: the
// player control hands each container to its view.
struct CCollectedTrack {
    std::vector<drivingdata::CGSensorItem> samples; // every G-sensor line, in track order
    std::vector<CRoutePoint> route;                 // valid fixes only
    std::vector<drivingdata::CSpeedItem> speeds;    // fixes, pulse readings merged, final reading
    drivingdata::CGps lastFix;                      // last GPS line read, valid or not
    int lines = 0;                                  // lines read
    int failures = 0;                               // reads that failed
    bool gaveUp = false; // collection ended after a run of failures, not at the end of the track
};

// Reads the whole data track of an open recording through a parser, the way
// the player does right after an open. Widget-free: it fills plain containers.
class CDataTrackCollector
{
public:
    // The line source: the reader's or the engine's result codes (0 a line,
    // 38 after the last one, anything else a failed read).
    using ReadLine = std::function<int(QByteArray &line, int &timeMs)>;

    // A source that keeps failing would hold the window for good; after this
    // many failed reads in a row the collection keeps what it has and ends.
    static constexpr int kMaxConsecutiveFailures = 256;

    // Every line goes to the parser (borrowed). Valid fixes go to the route,
    // to the speed readings and, when fixes is given, are appended to it;
    // pulse readings are merged into the speed readings; after the last line
    // a final reading at durationMs with the last fix's speed and validity
    // (0 when there was no GPS line) is appended without merging.
    static CCollectedTrack Collect(drivingdata::CTextParser &parser, const ReadLine &read,
                                   std::int64_t durationMs, drivingdata::CGpsArray *fixes = nullptr);
    static CCollectedTrack Collect(drivingdata::CTextParser &parser, CDataTrackReader &reader,
                                   std::int64_t durationMs, drivingdata::CGpsArray *fixes = nullptr);

    // The speed gauge's rules for its readings (ascending in time). A reading
    // "with the same time" is found by walking from the first reading until
    // one has a later time.
    // AddReading: appended unless a reading with the same time exists.
    static void AddReading(std::vector<drivingdata::CSpeedItem> &readings, const drivingdata::CSpeedItem &r);
    // MergePulseReading: appended when no reading has the same time;
    // otherwise that reading keeps its tag and time, takes the pulse speed
    // (-100 when the pulse reading is not valid) and becomes valid.
    static void MergePulseReading(std::vector<drivingdata::CSpeedItem> &readings,
                                  const drivingdata::CSpeedItem &pulse);
};

} // namespace playback
