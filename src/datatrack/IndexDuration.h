#pragma once

#include <QString>

#include <cstdint>

namespace datatrack
{

// A recording's duration from its index alone (no demuxer), in ms; 0 when it
// cannot be read.
std::int64_t IndexDurationMs(const QString &path);

} // namespace datatrack
