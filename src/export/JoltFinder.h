#pragma once

#include "drivingdata/CGSensorItem.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace exporting
{

// A moment where the acceleration stands out from the recording's own level.
struct Jolt {
    std::int32_t timeMs = 0; // media time of the strongest sample of the jolt
    double strengthG = 0;    // that sample's distance from the running median, in g
    bool operator==(const Jolt &) const = default;
};

struct JoltRule {
    double countsPerG = 100;          // the model parser's readings are 1/100 g
    double thresholdG = 0.6;          // a sample this far from the median is part of a jolt
    std::int32_t medianHalfMs = 1000; // the median runs over this much either side of a sample
    std::int32_t mergeMs = 2000;      // samples above the threshold this close belong to one jolt
};

// The jolts of a G-sensor track (samples in ascending media time), in time
// order. Each axis's level is its running median, so a steady pull (braking,
// a long bend, a tilted mount) is no jolt and only a sudden change is.
std::vector<Jolt> FindJolts(const std::vector<drivingdata::CGSensorItem> &samples, const JoltRule &rule = {});

// The jolts of a recording file's data track, read as the player reads it
// (the model parser's readings); none when it has no data track.
std::vector<Jolt> FindRecordingJolts(const QString &path, const JoltRule &rule = {});

// The jolt with the largest strength (the earliest of equals); none for none.
std::optional<Jolt> StrongestJolt(const std::vector<Jolt> &jolts);

} // namespace exporting
