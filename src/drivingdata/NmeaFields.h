#pragma once

#include <QByteArrayView>

#include <cstdint>

// Field conversions shared by the RMC and pulse lines. Numbers are read in the
// C locale whatever the user's locale is.
namespace drivingdata::nmea
{

// A two-character integer: within the first two characters of text, leading
// blanks, an optional sign, then digits up to the first non-digit; no digits
// give 0. Characters past the end of text count as absent.
int PairToInt(QByteArrayView text);

// A decimal number: leading blanks, optional sign, digits, optional point and
// digits, optional exponent; reading stops at the first character that does
// not fit, and no digits give 0. Out-of-range values give +-infinity or 0.
double ToDecimal(QByteArrayView text);

// Years since 1900 of a two-digit year: 00-69 are 2000-2069, 70-99 are
// 1970-1999.
int ExpandYear(int yy);

// Seconds from the epoch to a UTC date and time given by years since 1900 and
// month 1-12. Out-of-range fields carry over into the next larger unit (day 0
// is the last day of the previous month). An instant before the epoch gives 0.
std::int64_t UtcInstant(int yearsSince1900, int month, int day, int hour, int minute, int second);

// The same for a local date and time, by the machine's time-zone rules
// (daylight saving decided by them). 0 when mktime finds no instant or it lies
// before the epoch.
std::int64_t LocalInstant(int yearsSince1900, int month, int day, int hour, int minute, int second);

} // namespace drivingdata::nmea
