#include "drivingdata/NmeaFields.h"

#include <charconv>
#include <ctime>
#include <limits>

namespace drivingdata::nmea
{

namespace
{

// The C library's white space in the C locale.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Floor division and modulo, for carrying negative months into years.
int FloorDiv(int a, int b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days from 1970-01-01 to year-month-01 of the proleptic Gregorian calendar
// (month 1-12), after H. Hinnant's days_from_civil.
std::int64_t DaysFromCivil(std::int64_t y, int m)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;                          // [0, 399]
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5; // day 1 of the month, from March 1
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;  // [0, 146096]
    return era * 146097 + doe - 719468;
}

} // namespace

int PairToInt(QByteArrayView text)
{
    const qsizetype n = text.size() < 2 ? text.size() : 2;
    qsizetype i = 0;
    while (i < n && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int value = 0;
    for (; i < n && IsDigit(text[i]); ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

double ToDecimal(QByteArrayView text)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end && IsBlank(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }

    // Find the extent of the number the grammar allows; from_chars alone would
    // also take "inf", "nan" and hexadecimal forms.
    const char *const start = p;
    int intDigits = 0;       // integer digits after leading zeros
    int leadingFraction = 0; // zeros after the point before the first other digit
    bool sawDigit = false;
    bool sawNonZero = false;
    for (; p < end && IsDigit(*p); ++p) {
        sawDigit = true;
        if (*p != '0' || sawNonZero) {
            sawNonZero = true;
            ++intDigits;
        }
    }
    if (p < end && *p == '.') {
        ++p;
        for (; p < end && IsDigit(*p); ++p) {
            sawDigit = true;
            if (*p != '0')
                sawNonZero = true;
            else if (!sawNonZero)
                ++leadingFraction;
        }
    }
    if (!sawDigit)
        return 0.0;
    long exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char *q = p + 1;
        bool negativeExponent = false;
        if (q < end && (*q == '+' || *q == '-')) {
            negativeExponent = *q == '-';
            ++q;
        }
        if (q < end && IsDigit(*q)) {
            for (; q < end && IsDigit(*q); ++q)
                if (exponent < 100000)
                    exponent = exponent * 10 + (*q - '0');
            if (negativeExponent)
                exponent = -exponent;
            p = q;
        }
    }

    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(start, p, value, std::chars_format::general);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
        // Decimal magnitude of the first significant digit decides between
        // overflow and underflow.
        const long magnitude = intDigits > 0 ? intDigits - 1 + exponent : exponent - leadingFraction - 1;
        value = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

int ExpandYear(int yy)
{
    const int shifted = (yy + 30) % 100;
    return (shifted < 0 ? shifted + 100 : shifted) + 70;
}

std::int64_t UtcInstant(int yearsSince1900, int month, int day, int hour, int minute, int second)
{
    const int month0 = month - 1;
    const int carry = FloorDiv(month0, 12);
    const std::int64_t year = 1900LL + yearsSince1900 + carry;
    const std::int64_t days = DaysFromCivil(year, month0 - carry * 12 + 1) + (day - 1);
    const std::int64_t seconds = days * 86400 + hour * 3600LL + minute * 60LL + second;
    return seconds < 0 ? 0 : seconds;
}

std::int64_t LocalInstant(int yearsSince1900, int month, int day, int hour, int minute, int second)
{
    std::tm fields{};
    fields.tm_year = yearsSince1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    const std::time_t instant = std::mktime(&fields);
    return instant < 0 ? 0 : static_cast<std::int64_t>(instant);
}

} // namespace drivingdata::nmea
