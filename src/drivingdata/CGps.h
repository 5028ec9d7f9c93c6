#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace drivingdata
{

// One GPS fix, decoded from an RMC sentence of the data track. A plain value
// type: copying copies every field; a default fix has every field 0.
//
// The coordinates stay in the sentence's NMEA form (degrees x 100 + minutes);
// convert them for display or maps with ToDegrees(latitude * 0.01).
class CGps
{
public:
    // Fills the fix from an RMC sentence (the line up to its first zero byte,
    // at most 1023 bytes). Returns 1 when all ten fields up to the date were
    // present, whatever the status said; 0 when the sentence ended early, in
    // which case the fields read so far are kept and time is left as it was.
    // Fields not reached keep their previous values: parse into a fresh fix.
    int ParseRmc(std::int32_t mediaTag, QByteArrayView line);

    std::int8_t year = 0;   // two-digit year as written, 0-99
    std::int8_t month = 0;  // 1-12 as written
    std::int8_t day = 0;    // day of month as written
    std::int8_t hour = 0;   // UTC hour as written
    std::int8_t minute = 0; // as written
    std::int8_t second = 0; // whole seconds as written; any fraction dropped
    // 1 when the status field begins with "A" and every number is finite,
    // otherwise 0.
    std::int32_t valid = 0;
    float latitude = 0;  // ddmm.mmmm as written; negative south
    float longitude = 0; // dddmm.mmmm as written; negative west
    float speed = 0;     // speed over ground in km/h
    float course = 0;    // course over ground in degrees, as written
    // Seconds since 1970-01-01 00:00 UTC of the date and time fields (which
    // are UTC); 0 when they give no instant at or after the epoch.
    std::int64_t time = 0;
    std::int32_t tag = 0; // media time of the line in ms
};

// Decimal degrees of an NMEA coordinate divided by 100 (pass latitude * 0.01
// computed in double): 37.335 (37 degrees 33.5 minutes) gives 37.558333. The
// sign applies to degrees and minutes alike.
double ToDegrees(double v);

} // namespace drivingdata
