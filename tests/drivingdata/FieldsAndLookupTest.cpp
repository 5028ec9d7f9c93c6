/*
 * Checks the building blocks beneath line parsing: reading numbers from text fields, turning date
 * fields into a UTC instant, converting coordinates, and looking up the fix in force at a
 * position. The tests walk tables of inputs and results, and the instant is also compared with
 * timegm over random fields. Bad text yields a plain value rather than an error, so the tables pin
 * down which value comes back.
 */
#include "drivingdata/CGps.h"
#include "drivingdata/CGpsArray.h"
#include "drivingdata/NmeaFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <random>

using namespace drivingdata;

// A sign or blank uses up one of the two characters, so results lie between -9 and 99, the range
// the random dates below draw from.
TEST(NumberFields, TwoCharacterIntegers)
{
    struct Case {
        const char *text;
        int value;
    } cases[] = {
        {"12", 12}, {"123", 12}, {"7", 7},  {"", 0},   {" 5", 5},  {"-5", -5}, {"+5", 5},
        {"5x", 5},  {"x5", 0},   {"--", 0}, {"  ", 0}, {"\t9", 9}, {"-", 0},   {"09", 9},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nmea::PairToInt(c.text), c.value) << '"' << c.text << '"';
}

// Comparison is exact, so the last bit matters. Mantissa and exponent must be weighed together:
// thirty digits with e-330 still make about 1.23e-301, though 1e-330 alone would underflow to 0.
TEST(NumberFields, DecimalsFollowTheGrammarAndOnlyIt)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *text;
        double value;
    } cases[] = {
        {"4807.038", 4807.038},
        {"", 0},
        {"  -12.5", -12.5},
        {"+3", 3},
        {".5", 0.5},
        {"5.", 5},
        {".", 0},
        {"-", 0},
        {"1e3", 1000},
        {"1E-2", 0.01},
        {"2e", 2}, // an exponent needs digits
        {"2e+", 2},
        {"1.5e2x", 150},
        {"12,5", 12}, // the comma is not a decimal point, whatever the locale
        {"inf", 0},   // no words, no hexadecimal
        {"nan", 0},
        {"0x1p3", 0},
        {"1e99", 1e99},
        {"1e400", inf},
        {"-1e400", -inf},
        {"0.0000001e-400", 0},
        {"1e-400", 0},
        {"123456789012345678901234567890e-330", 1.23456789012345678901234567890e-301},
        {"0000000000000000000000000000001e400", inf},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nmea::ToDecimal(c.text), c.value) << '"' << c.text << '"';
}

// Years below 70 gain 100, negative ones included: 69 becomes 169, which is 2069, and -1 becomes
// 99.
TEST(Dates, YearExpansion)
{
    struct Case {
        int yy, sinceNineteenHundred;
    } cases[] = {{0, 100}, {69, 169}, {70, 70}, {99, 99}, {94, 94}, {-1, 99}, {-9, 91}};
    for (const Case &c : cases)
        EXPECT_EQ(nmea::ExpandYear(c.yy), c.sinceNineteenHundred) << c.yy;
}

TEST(Dates, UtcInstantCarriesOverLikeTimegm)
{
    // Every field a two-character pair can give, against the C library's own
    // normalisation.
    std::mt19937 random(20261220);
    std::uniform_int_distribution<int> pair(-9, 99);
    for (int i = 0; i < 20000; ++i) {
        const int year = nmea::ExpandYear(pair(random));
        const int month = pair(random), day = pair(random);
        const int hour = pair(random), minute = pair(random), second = pair(random);
        std::tm fields{};
        fields.tm_year = year;
        // tm_mon counts from 0, while UtcInstant counts months from 1.
        fields.tm_mon = month - 1;
        fields.tm_mday = day;
        fields.tm_hour = hour;
        fields.tm_min = minute;
        fields.tm_sec = second;
        const std::int64_t expected = timegm(&fields);
        // Instants before 1970 are clamped to 0, as year 70 with month -3 would give.
        ASSERT_EQ(nmea::UtcInstant(year, month, day, hour, minute, second), expected < 0 ? 0 : expected)
            << year << ' ' << month << ' ' << day << ' ' << hour << ' ' << minute << ' ' << second;
    }
    EXPECT_EQ(nmea::UtcInstant(70, 1, 1, 0, 0, 0), 0);
    EXPECT_EQ(nmea::UtcInstant(70, 1, 1, 0, 0, -1), 0);
    EXPECT_EQ(nmea::UtcInstant(100, 3, 0, 0, 0, 0), 951782400); // 2000-02-29, a leap day
}

// The whole part is degrees and the fraction holds minutes over 100: 37.335 is 37 + 33.5 / 60. The
// sign covers both parts, even with 0 whole degrees.
TEST(Coordinates, ToDegrees)
{
    struct Case {
        double v, degrees;
    } cases[] = {
        {37.335, 37.558333333}, {-0.5, -0.833333333}, {0, 0}, {48.07038, 48.1173}, {-179.5999, -179.99983333},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(ToDegrees(c.v), c.degrees, 1e-8) << c.v;
}

// A position before the first tag gives the first fix; only the empty array yields a zero fix.
TEST(FixSequence, SampleAtGivesTheFixInForce)
{
    CGpsArray fixes;
    EXPECT_EQ(SampleAt(fixes, 100).tag, 0);
    EXPECT_EQ(SampleAt(fixes, 100).time, 0);
    for (int tag : {1000, 2000, 3000}) {
        CGps fix;
        fix.tag = tag;
        fix.course = static_cast<float>(tag / 1000);
        fixes.append(fix);
    }
    struct Case {
        std::uint32_t t;
        int tag;
    } cases[] = {{0, 1000},    {999, 1000},  {1999, 1000}, {2000, 2000},
                 {2999, 2000}, {3000, 3000}, {5000, 3000}, {0xFFFFFFFFu, 3000}};
    for (const Case &c : cases) {
        EXPECT_EQ(SampleAt(fixes, c.t).tag, c.tag) << c.t;
        EXPECT_EQ(SampleAt(fixes, c.t).course, static_cast<float>(c.tag / 1000)) << c.t;
    }

    // Tags compare as unsigned: a negative tag is larger than any position.
    CGpsArray odd(2);
    odd[0].tag = 10;
    odd[1].tag = -1;
    // As unsigned, -1 is 0xFFFFFFFF, 15 above this position, so the fix with tag 10 is still in
    // force.
    EXPECT_EQ(SampleAt(odd, 0xFFFFFFF0u).tag, 10);
    EXPECT_EQ(SampleAt(odd, 0xFFFFFFFFu).tag, -1);
}
