/*
 * Proposes a range around a moment and steps between jolts, working only on the values passed in.
 */
#include "export/ExportRange.h"

#include <algorithm>

namespace exporting
{

namespace
{
constexpr std::int64_t kLandedMs = 250; // a jump lands this close to a jolt
}

std::pair<std::int64_t, std::int64_t> DefaultExportRange(const std::vector<Jolt> &jolts,
                                                         std::int64_t positionMs, std::int64_t durationMs)
{
    const std::optional<Jolt> strongest = StrongestJolt(jolts);
    const std::int64_t moment = strongest ? strongest->timeMs : positionMs;
    // Cutting one end does not lengthen the other: a moment at 4000 in a 60000 ms recording gives
    // 0 to 14000.
    std::int64_t from = std::max<std::int64_t>(0, moment - kDefaultRangeHalfMs);
    std::int64_t to = moment + kDefaultRangeHalfMs;
    if (durationMs > 0)
        to = std::min(to, durationMs);
    // A position far past the end, say 50000 of 30000, yields the empty range 40000 to 40000, not
    // a reversed one.
    return {from, std::max(from, to)};
}

std::int64_t NextJoltAfter(const std::vector<Jolt> &jolts, std::int64_t atMs)
{
    for (const Jolt &j : jolts)
        if (j.timeMs > atMs + kLandedMs)
            return j.timeMs;
    return -1;
}

std::int64_t PreviousJoltBefore(const std::vector<Jolt> &jolts, std::int64_t atMs)
{
    // With jolts in ascending time, the last match is the nearest earlier one.
    std::int64_t found = -1;
    for (const Jolt &j : jolts)
        if (j.timeMs < atMs - kLandedMs)
            found = j.timeMs;
    return found;
}

} // namespace exporting
