/*
 * Scans from the second fix and steps back one at the first later tag, relying on ascending tags.
 */
#include "drivingdata/CGpsArray.h"

namespace drivingdata
{

CGps SampleAt(const CGpsArray &fixes, std::uint32_t t)
{
    if (fixes.isEmpty())
        return CGps();
    for (qsizetype i = 1; i < fixes.size(); ++i)
        if (static_cast<std::uint32_t>(fixes[i].tag) > t)
            return fixes[i - 1];
    return fixes.last();
}

} // namespace drivingdata
