#pragma once

#include <QString>

#include <cstdint>

namespace reports
{

// An instant (seconds since 1970-01-01 00:00 UTC) in the local time zone,
// formatted with strftime conversions ("%Y-%m-%d", "%H:%M:%S" ...). Empty
// when the instant has no local time or the text would not fit 128
// characters.
QString LocalTimeText(std::int64_t seconds, const char *format);

} // namespace reports
