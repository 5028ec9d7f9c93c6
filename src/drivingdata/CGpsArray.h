#pragma once

#include "drivingdata/CGps.h"

#include <QList>

#include <cstdint>

namespace drivingdata
{

// The fix sequence: the valid fixes of one recording in data-track order,
// hence in ascending tag order.
using CGpsArray = QList<CGps>;

// The fix in force at media time t: the fix before the first one (from the
// second on) whose tag, read as unsigned 32-bit, is greater than t; the last
// fix when there is none; a default fix for an empty sequence. The first fix
// therefore answers every t below the second fix's tag, even below its own.
CGps SampleAt(const CGpsArray &fixes, std::uint32_t t);

} // namespace drivingdata
