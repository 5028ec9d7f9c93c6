#pragma once

#include <cstdint>

namespace drivingdata
{

// One G-sensor sample: the three decoded axis readings and the media time of
// its line. The G-sensor graph keeps a vector of these in this field order.
struct CGSensorItem {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t tag = 0; // media time in ms
};

} // namespace drivingdata
