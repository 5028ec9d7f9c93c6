#pragma once

#include "SampleRoute.h"

#include <QByteArray>
#include <QDateTime>

#include <vector>

namespace samples
{

// Kinds of recording, as the recorder names them.
enum class RecordingKind {
    Normal,  // continuous driving
    Event,   // kept because of a shock: a hard jolt in the middle of the file
    Parking, // taken while parked: the car stands still, one knock in the middle
};

// One sample of the data track: a line and its media time.
struct DataLine {
    int timeMs = 0;
    QByteArray bytes; // no terminator; G-sensor lines hold raw bytes, zero bytes included
};

struct DataLinePlan {
    int seconds = 10;          // length of the recording
    long long routeSecond = 0; // second of the drive at the start of the recording
    QDateTime startUtc;        // instant of media time 0
    RecordingKind kind = RecordingKind::Normal;
    bool gps = true;    // false: the receiver has no fix (void sentences)
    bool pulse = false; // the vehicle has a speed-pulse input
};

// Media times of the line kinds within each second of a recording.
constexpr int kGSensorPeriodMs = 100; // G-sensor lines at 0, 100, 200 ... ms
constexpr int kRmcOffsetMs = 50;      // the RMC sentence of second s at s*1000 + 50
constexpr int kPulseOffsetMs = 550;   // the pulse line of second s at s*1000 + 550
// A pulse sensor that was never calibrated reads this much faster than GPS.
constexpr double kPulseFactor = 1.02;

// The data lines of one recording in media-time order.
std::vector<DataLine> MakeDataLines(const SampleRoute &route, const DataLinePlan &plan);

// Speed in km/h of the car at a media time, as the pictures show it.
double SpeedKmhAt(const SampleRoute &route, const DataLinePlan &plan, int timeMs);

} // namespace samples
