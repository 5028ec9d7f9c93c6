#pragma once

#include <cstdint>

namespace drivingdata
{

// One point of the route as the map draws it: the media time of its fix and
// the position in decimal degrees.
struct CRoutePoint {
    std::int32_t tag = 0;
    double latitude = 0;
    double longitude = 0;
};

} // namespace drivingdata
