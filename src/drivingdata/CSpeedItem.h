#pragma once

#include <cstdint>

namespace drivingdata
{

// One speed reading: from a pulse line, or made by the player from a fix.
// The speed gauge keeps an array of them.
struct CSpeedItem {
    std::int32_t tag = 0;   // media time in ms
    std::int64_t time = 0;  // instant of the reading, seconds since 1970-01-01 00:00 UTC
    float speed = 0;        // km/h; the gauge uses -100.0 for a reading without speed
    std::int32_t valid = 0; // 1 = the reading holds a speed
};

} // namespace drivingdata
