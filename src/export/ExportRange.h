#pragma once

#include "export/JoltFinder.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace exporting
{

// How far the range the export proposes reaches either side of its moment.
constexpr std::int64_t kDefaultRangeHalfMs = 10000;

// The range the export proposes: 10 s before to 10 s after the strongest
// jolt, or the position when there is none, kept within the recording
// (0 to durationMs; a duration of 0 or less sets no end).
std::pair<std::int64_t, std::int64_t> DefaultExportRange(const std::vector<Jolt> &jolts,
                                                         std::int64_t positionMs, std::int64_t durationMs);

// The first jolt after atMs (by more than a quarter second, so that a jump
// that landed on a jolt moves on), or the last one before it; -1 for none.
std::int64_t NextJoltAfter(const std::vector<Jolt> &jolts, std::int64_t atMs);
std::int64_t PreviousJoltBefore(const std::vector<Jolt> &jolts, std::int64_t atMs);

} // namespace exporting
