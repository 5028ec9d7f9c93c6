/*
 * Finds sudden changes in a G-sensor track by measuring each sample's distance from a sliding
 * median. RunningMedian supplies the level for each sample, and FindJolts turns the distance into
 * g and merges close samples into one jolt. FindRecordingJolts feeds it the samples collected from
 * a file's data track.
 */
#include "export/JoltFinder.h"

#include "drivingdata/CV900Parser.h"
#include "datatrack/CDataTrackCollector.h"
#include "datatrack/CDataTrackReader.h"

#include <algorithm>
#include <cmath>

namespace exporting
{

namespace
{

using drivingdata::CGSensorItem;

struct Level {
    double x = 0, y = 0, z = 0;
};

// Reorders values, which must not be empty. For an even count it takes the upper of the two middle
// values: 1, 2, 3, 4 gives 3.
double Median(std::vector<std::int32_t> &values)
{
    const auto middle = values.begin() + std::ptrdiff_t(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The per-axis median of the samples within halfMs of each sample. The window
// slides with two indices, so the cost is the window's length per sample.
std::vector<Level> RunningMedian(const std::vector<CGSensorItem> &samples, std::int32_t halfMs)
{
    std::vector<Level> levels(samples.size());
    std::vector<std::int32_t> xs, ys, zs;
    size_t first = 0, end = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const std::int64_t t = samples[i].tag;
        // Stopping at i keeps the sample itself in the window, so Median gets at least one value.
        // Both indices only move forward, which needs ascending tags.
        while (first < i && t - samples[first].tag > halfMs)
            ++first;
        while (end < samples.size() && std::int64_t(samples[end].tag) - t <= halfMs)
            ++end;
        xs.clear();
        ys.clear();
        zs.clear();
        for (size_t k = first; k < end; ++k) {
            xs.push_back(samples[k].x);
            ys.push_back(samples[k].y);
            zs.push_back(samples[k].z);
        }
        levels[i] = {Median(xs), Median(ys), Median(zs)};
    }
    return levels;
}

} // namespace

std::vector<Jolt> FindJolts(const std::vector<CGSensorItem> &samples, const JoltRule &rule)
{
    std::vector<Jolt> jolts;
    // Written as a negation so that a NaN scale is turned away along with zero and negative ones.
    if (samples.empty() || !(rule.countsPerG > 0))
        return jolts;
    const std::vector<Level> levels = RunningMedian(samples, rule.medianHalfMs);
    std::int64_t lastAboveMs = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double dx = samples[i].x - levels[i].x, dy = samples[i].y - levels[i].y,
                     dz = samples[i].z - levels[i].z;
        // With 100 counts per g, offsets of 30, 40 and 0 give 50 / 100 = 0.5 g, under the default
        // threshold of 0.6.
        const double g = std::sqrt(dx * dx + dy * dy + dz * dz) / rule.countsPerG;
        if (!(g > rule.thresholdG))
            continue;
        const std::int32_t t = samples[i].tag;
        if (!jolts.empty() && std::int64_t(t) - lastAboveMs <= rule.mergeMs) {
            if (g > jolts.back().strengthG)
                jolts.back() = {t, g};
        } else {
            jolts.push_back({t, g});
        }
        // Moves on for weaker samples too, so the merge gap runs from the last sample above the
        // threshold, not from the peak. With a gap of 2000, samples at 1000, 2800 and 4500 ms form
        // one jolt.
        lastAboveMs = t;
    }
    return jolts;
}

std::vector<Jolt> FindRecordingJolts(const QString &path, const JoltRule &rule)
{
    datatrack::CDataTrackReader reader;
    if (!reader.Open(path))
        return {};
    drivingdata::CV900Parser parser;
    return FindJolts(datatrack::CDataTrackCollector::Collect(parser, reader, 0).samples, rule);
}

std::optional<Jolt> StrongestJolt(const std::vector<Jolt> &jolts)
{
    std::optional<Jolt> best;
    for (const Jolt &j : jolts)
        if (!best || j.strengthG > best->strengthG)
            best = j;
    return best;
}

} // namespace exporting
