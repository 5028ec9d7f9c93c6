/*
 * Checks two line parsers that sort a recorded line by its first bytes into a sensor sample, a
 * position fix or, in CV900Parser only, a pulse speed. ParseLine returns 1 or 0, and the decoded
 * record is then read from the parser, where the next ParseLine wipes it. Fix times are UTC but
 * pulse times are local, and numbers must not depend on the locale, so some tests switch the
 * process's time zone or locale and put it back.
 */
#include "drivingdata/CTextParser.h"
#include "drivingdata/CV900Parser.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

using drivingdata::CGps;
using drivingdata::CTextParser;
using drivingdata::CV900Parser;

namespace
{

// The first G marks the line kind and the sentence itself follows. The *6A at the end is not
// compared with the content: cases below change fields, keep it and still parse.
const QByteArray kSentence = "G$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A";

// Everything a fix holds, for comparing whole records in one go.
struct Fix {
    int year, month, day, hour, minute, second, valid;
    float latitude, longitude, speed, course;
    std::int64_t time;
};

Fix Fields(const CGps &g)
{
    // Values are matched by position, so the order must follow the members of Fix; two swapped
    // ints would still compile. The tag is not included, and tests that need it compare it
    // themselves.
    return {g.year,  g.month,    g.day,       g.hour,  g.minute, g.second,
            g.valid, g.latitude, g.longitude, g.speed, g.course, g.time};
}

void ExpectFix(const Fix &want, const CGps &got, const std::string &what)
{
    SCOPED_TRACE(what);
    const Fix g = Fields(got);
    EXPECT_EQ(g.year, want.year);
    EXPECT_EQ(g.month, want.month);
    EXPECT_EQ(g.day, want.day);
    EXPECT_EQ(g.hour, want.hour);
    EXPECT_EQ(g.minute, want.minute);
    EXPECT_EQ(g.second, want.second);
    EXPECT_EQ(g.valid, want.valid);
    // Tolerates a few units in the last place, which the products of knots and 1.852 may need, and
    // takes -0 and 0 as equal.
    EXPECT_FLOAT_EQ(g.latitude, want.latitude);
    EXPECT_FLOAT_EQ(g.longitude, want.longitude);
    EXPECT_FLOAT_EQ(g.speed, want.speed);
    EXPECT_FLOAT_EQ(g.course, want.course);
    EXPECT_EQ(g.time, want.time);
}

// 1994-03-23 12:35:19 UTC.
constexpr std::int64_t kSentenceTime = 764426119;
// Year 94 stays as written and only the time uses the full year. Latitude and longitude keep the
// sentence's degrees-and-minutes form, while 22.4 knots become about 41.5 km/h.
const Fix kSentenceFix{94, 3, 23, 12, 35, 19, 1, 4807.038f, 1131.0f, 22.4f * 1.852f, 84.4f, kSentenceTime};

// Lets lines hold bytes such as 0x80 and 0x00; a string literal passed to QByteArray would end at
// the zero byte.
QByteArray Bytes(std::initializer_list<unsigned char> bytes)
{
    QByteArray b;
    for (unsigned char c : bytes)
        b.append(static_cast<char>(c));
    return b;
}

} // namespace

// Each axis is 128 minus the byte, and CV900Parser multiplies that by 5: 0xFF gives -127 and -635,
// 0x00 gives 128 and 640. A zero byte is thus a full reading, not the end of the line.
TEST(GSensorLine, RawBytesDecodeWithEachParsersScaleEvenWhenZero)
{
    struct Case {
        const char *what;
        QByteArray line;
        int base[3];
        int model[3];
    } cases[] = {
        {"centre, zero byte, top", Bytes({'M', 0x80, 0x00, 0xFF}), {0, 128, -127}, {0, 640, -635}},
        {"bytes after the axes ignored", Bytes({'M', 0x7F, 0x81, 0x80, 'x', 'y'}), {1, -1, 0}, {5, -5, 0}},
        // A short line reads the missing axis bytes as zero, as the reader's
        // zero-filled buffer does.
        {"short line", Bytes({'M', 0x80}), {0, 128, 128}, {0, 640, 640}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CTextParser base;
        CV900Parser model;
        ASSERT_EQ(base.ParseLine(4200, c.line), 1);
        ASSERT_EQ(model.ParseLine(4200, c.line), 1);
        for (const CTextParser *p :
             {static_cast<const CTextParser *>(&base), static_cast<const CTextParser *>(&model)}) {
            EXPECT_EQ(p->GSensorFlag(), 1);
            EXPECT_EQ(p->PulseFlag(), 0);
            EXPECT_EQ(p->CurrentSample().tag, 4200);
            EXPECT_EQ(p->CurrentFix().tag, 0);
        }
        EXPECT_EQ(base.CurrentSample().x, c.base[0]);
        EXPECT_EQ(base.CurrentSample().y, c.base[1]);
        EXPECT_EQ(base.CurrentSample().z, c.base[2]);
        EXPECT_EQ(model.CurrentSample().x, c.model[0]);
        EXPECT_EQ(model.CurrentSample().y, c.model[1]);
        EXPECT_EQ(model.CurrentSample().z, c.model[2]);
    }
}

// CTextParser also takes sentences such as GPGGA after G$, while CV900Parser refuses them. P lines
// need both the $ and CV900Parser.
TEST(LineRecognition, EachParserTakesOnlyItsLineKinds)
{
    struct Case {
        QByteArray line;
        int base;  // result of CTextParser
        int model; // result of CV900Parser with the pulse switch on
    } cases[] = {
        {kSentence, 1, 1},
        {kSentence.mid(1), 0, 0}, // "$GPRMC" without the G
        {"G$GPGGA,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394", 1, 0},
        {"G$GNRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394", 1, 0},
        {"P$230394 123519 045.50", 0, 1},
        {"P230394 123519 045.50", 0, 0},
        {"", 0, 0},
        {"hello", 0, 0},
        {Bytes({0x00, 'M', 0x80, 0x80, 0x80}), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        CTextParser base;
        CV900Parser model;
        // The switch starts at 0, and with it off the P$ line would give 0 as well.
        model.SetPulseSwitch(1);
        EXPECT_EQ(base.ParseLine(7, c.line), c.base);
        EXPECT_EQ(model.ParseLine(7, c.line), c.model);
    }
}

// Lines of different kinds follow each other in one parser, so a value left over from the previous
// line would show up in a record that the current line did not fill.
TEST(LineRecognition, EveryParseStartsFromCleanRecords)
{
    CV900Parser parser;
    parser.SetPulseSwitch(1);
    ASSERT_EQ(parser.ParseLine(1, kSentence), 1);
    ASSERT_EQ(parser.ParseLine(2, Bytes({'M', 1, 2, 3})), 1);
    EXPECT_EQ(parser.CurrentFix().valid, 0);
    EXPECT_EQ(parser.CurrentFix().latitude, 0.0f);
    ASSERT_EQ(parser.ParseLine(3, "P$230394 123519 045.50"), 1);
    EXPECT_EQ(parser.GSensorFlag(), 0);
    EXPECT_EQ(parser.CurrentSample().x, 0);
    ASSERT_EQ(parser.ParseLine(4, kSentence), 1);
    EXPECT_EQ(parser.GSensorFlag(), 0);
    EXPECT_EQ(parser.PulseFlag(), 0);
    EXPECT_EQ(parser.CurrentPulse().speed, 0.0f);
    // Even an unrecognised line clears the records, so a caller must take the data before parsing
    // on.
    EXPECT_EQ(parser.ParseLine(5, "unknown"), 0);
    EXPECT_EQ(parser.CurrentFix().tag, 0);

    ASSERT_EQ(parser.ParseLine(6, kSentence), 1);
    EXPECT_EQ(parser.ResetSamples(), 0);
    ExpectFix({}, parser.CurrentFix(), "after ResetSamples");
    EXPECT_EQ(parser.CurrentFix().tag, 0);
}

// Dates read as day, month, year. In the case with stray characters the time " 1-2x9" splits into
// 1, -2 and 0, and the date "+1 2 7" into 1, 2 and 7: 2007-02-01 01:00 less two minutes, which is
// 1170291480. The result is 1 once a date field is present, even an empty one; a line that ends
// earlier gives 0 and leaves the time at 0. The zero byte falls after 40 bytes, right behind "E,",
// so speed and course stay 0.
TEST(RmcSentence, FieldsDecodeAsWritten)
{
    const float knots = 1.852f;
    struct Case {
        const char *what;
        QByteArray line;
        int result;
        Fix fix;
    } cases[] = {
        {"reference sentence", kSentence, 1, kSentenceFix},
        {"south and west",
         "G$GPRMC,123519,A,4807.038,S,01131.000,W,022.4,084.4,230394,003.1,W*6A",
         1,
         {94, 3, 23, 12, 35, 19, 1, -4807.038f, -1131.0f, 22.4f * knots, 84.4f, kSentenceTime}},
        {"status V still gives a fix",
         "G$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A",
         1,
         {94, 3, 23, 12, 35, 19, 0, 4807.038f, 1131.0f, 22.4f * knots, 84.4f, kSentenceTime}},
        // Empty hemisphere fields are "not N" and "not E": the zeros turn negative.
        // An all-zero date carries back to 1999-11-30 (month 0 of 2000, day 0).
        {"empty fields count",
         "G$GPRMC,,V,,,,,,,,,,N",
         1,
         {0, 0, 0, 0, 0, 0, 0, -0.0f, -0.0f, 0, 0, 943920000}},
        {"fraction of seconds dropped, no trailing fields",
         "G$GPRMC,235959.99,A,0000.5,N,00000.5,E,0,359.9,311299",
         1,
         {99, 12, 31, 23, 59, 59, 1, 0.5f, 0.5f, 0, 359.9f, 946684799}},
        {"ends after the course: result 0, time not computed",
         "G$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4",
         0,
         {0, 0, 0, 12, 35, 19, 1, 4807.038f, 1131.0f, 22.4f * knots, 84.4f, 0}},
        {"a trailing comma opens an empty date field",
         "G$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,",
         1,
         {0, 0, 0, 12, 35, 19, 1, 4807.038f, 1131.0f, 22.4f * knots, 84.4f, 943965319}},
        {"short time field: absent pairs are 0",
         "G$GPRMC,12,A,1.5,N,2.5,E,,,0101",
         1,
         {0, 1, 1, 12, 0, 0, 1, 1.5f, 2.5f, 0, 0, 946728000}},
        {"pairs: blanks, signs and stray characters",
         "G$GPRMC, 1-2x9,A,+12.5e1x,N,-3,E,1E1,.5,+1 2 7",
         1,
         {7, 2, 1, 1, -2, 0, 1, 125.0f, -3.0f, 10 * knots, 0.5f, 1170291480}},
        // Bytes after the first zero byte are not part of a sentence.
        {"zero byte ends the sentence",
         kSentence.left(40) + '\0' + kSentence.mid(40),
         0,
         {0, 0, 0, 12, 35, 19, 1, 4807.038f, 1131.0f, 0, 0, 0}},
        // day 0 is the last day of the previous month; month 13 is January of the next year
        {"day 0 carries back",
         "G$GPRMC,000000,A,,N,,E,,,000394",
         1,
         {94, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 762393600}},
        {"month 13 carries forward",
         "G$GPRMC,000000,A,,N,,E,,,011399",
         1,
         {99, 13, 1, 0, 0, 0, 1, 0, 0, 0, 0, 946684800}},
        {"hour 99 carries into days",
         "G$GPRMC,990000,A,,N,,E,,,010100",
         1,
         {0, 1, 1, 99, 0, 0, 1, 0, 0, 0, 0, 946684800 + 99 * 3600}},
        {"before the epoch gives 0",
         "G$GPRMC,-10000,A,,N,,E,,,010170",
         1,
         {70, 1, 1, -1, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"year 69 is 2069",
         "G$GPRMC,000000,A,,N,,E,,,010169",
         1,
         {69, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 3124224000}},
        {"year 70 is 1970", "G$GPRMC,000001,A,,N,,E,,,010170", 1, {70, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1}},
    };
    for (const Case &c : cases) {
        CTextParser base;
        CV900Parser model;
        EXPECT_EQ(model.ParseLine(99, c.line), c.result) << c.what;
        EXPECT_EQ(model.GSensorFlag() + model.PulseFlag(), 0) << c.what;
        EXPECT_EQ(model.CurrentFix().tag, 99) << c.what;
        ExpectFix(c.fix, model.CurrentFix(), c.what);
        EXPECT_EQ(base.ParseLine(99, c.line), c.result) << c.what;
        ExpectFix(c.fix, base.CurrentFix(), std::string(c.what) + " (base)");
    }
}

TEST(RmcSentence, CommasBeforeTheNameAreSkipped)
{
    CGps fix;
    // Only commas ahead of the name are skipped; inside the sentence an empty field still holds
    // its place.
    EXPECT_EQ(fix.ParseRmc(3, ",," + kSentence), 1);
    ExpectFix(kSentenceFix, fix, "leading commas");
    EXPECT_EQ(fix.tag, 3);
}

// The limit is that of a float, about 3.4e38: 1e99 is a finite double but not a finite float, and
// 3e38 knots pass the limit only after the factor 1.852. The offending number must not reach the
// record, yet the date is still turned into a time.
TEST(RmcSentence, NonFiniteNumberMakesTheFixInvalid)
{
    const char *lines[] = {
        "G$GPRMC,123519,A,1e99,N,01131.000,E,022.4,084.4,230394",
        "G$GPRMC,123519,A,4807.038,N,-1e400,E,022.4,084.4,230394",
        "G$GPRMC,123519,A,4807.038,N,01131.000,E,3e38,084.4,230394", // finite knots, infinite km/h
        "G$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,1e39,230394",
    };
    for (const char *line : lines) {
        SCOPED_TRACE(line);
        CV900Parser parser;
        ASSERT_EQ(parser.ParseLine(0, line), 1);
        const CGps &g = parser.CurrentFix();
        EXPECT_EQ(g.valid, 0);
        for (float v : {g.latitude, g.longitude, g.speed, g.course})
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_EQ(g.time, kSentenceTime);
    }
    // Tiny values underflow to 0 and are harmless.
    CV900Parser parser;
    ASSERT_EQ(parser.ParseLine(0, "G$GPRMC,123519,A,1e-999,N,1,E,1,1,230394"), 1);
    EXPECT_EQ(parser.CurrentFix().valid, 1);
    EXPECT_EQ(parser.CurrentFix().latitude, 0.0f);
}

TEST(RmcSentence, NumbersReadTheSameUnderACommaDecimalLocale)
{
    // Copied at once, because later setlocale calls may overwrite the string behind the returned
    // pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const QLocale savedQt;
    // The machine needs this locale installed; without it the test fails here with nothing changed
    // yet.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ASSERT_EQ(std::strtod("0,5", nullptr), 0.5); // the locale really is active

    CV900Parser parser;
    parser.SetPulseSwitch(1);
    EXPECT_EQ(parser.ParseLine(5, kSentence), 1);
    // A copy, since the next ParseLine clears the parser's own record.
    const CGps fix = parser.CurrentFix();
    // The comma shifts each later field by one, so 084.4 lands in the date field, which is enough
    // for a result of 1.
    EXPECT_EQ(parser.ParseLine(6, "G$GPRMC,123519,A,4807,038,N,01131.000,E,022.4,084.4,230394"), 1);
    const float commaLatitude = parser.CurrentFix().latitude;
    EXPECT_EQ(parser.ParseLine(7, "P$230394 123519 045.50"), 1);
    const float pulseSpeed = parser.CurrentPulse().speed;

    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(savedQt);
    ExpectFix(kSentenceFix, fix, "de_DE");
    EXPECT_EQ(commaLatitude, -4807.0f); // "4807" then "038" as the N/S field
    EXPECT_EQ(pulseSpeed, 45.5f);
}

namespace
{

// Sets the process's time zone for one scope.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char *zone)
    {
        // The value is copied because setenv may invalidate the pointer that getenv returned.
        if (const char *old = std::getenv("TZ"))
            m_old = old;
        else
            m_hadNone = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        // A TZ that was absent is removed again, since an empty TZ does not mean the same as none.
        if (m_hadNone)
            unsetenv("TZ");
        else
            setenv("TZ", m_old.c_str(), 1);
        // The C library may keep using its cached zone until tzset reads the variable again.
        tzset();
    }

private:
    std::string m_old;
    bool m_hadNone = false;
};

} // namespace

// Pulse times are local: 12:35:19 in Berlin is 11:35:19 UTC in March, 3600 below kSentenceTime,
// and 10:35:19 in July. Fields sit at fixed places, six characters each with one between, so
// 045.50123456 is read as 045.50. The speed is taken without the knot factor.
TEST(PulseLine, SpeedAndLocalInstantByTheTimeZoneRules)
{
    // Must live until the last parse, and needs the zone database on the machine.
    ScopedTimeZone zone("Europe/Berlin");
    struct Case {
        const char *what;
        QByteArray line;
        std::int64_t time;
        float speed;
        int valid;
    } cases[] = {
        {"winter time (CET)", "P$230394 123519 045.50", 764422519, 45.5f, 1},
        {"summer time (CEST)", "P$150794 123519 120", 774268519, 120.0f, 1},
        {"separators are any character; tail ignored", "P$230394x123519y045.50123456", 764422519, 45.5f, 1},
        {"short line: missing fields read as zero", "P$230394", 764377200, 0.0f, 1},
        {"overflowing speed", "P$230394 123519 1e99", 764422519, 0.0f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CV900Parser parser;
        parser.SetPulseSwitch(1);
        ASSERT_EQ(parser.ParseLine(321, c.line), 1);
        EXPECT_EQ(parser.PulseFlag(), 1);
        EXPECT_EQ(parser.GSensorFlag(), 0);
        EXPECT_EQ(parser.CurrentPulse().tag, 321);
        EXPECT_EQ(parser.CurrentPulse().time, c.time);
        EXPECT_EQ(parser.CurrentPulse().speed, c.speed);
        EXPECT_EQ(parser.CurrentPulse().valid, c.valid);
    }
}

// Parsing the same line twice and comparing it at the end would reveal a parser that writes into
// the caller's buffer to split fields.
TEST(PulseLine, IgnoredWhileTheSwitchIsOffAndTheCallersLineIsUntouched)
{
    CV900Parser parser;
    const QByteArray line = "P$230394 123519 045.50";
    EXPECT_EQ(parser.PulseSwitch(), 0);
    EXPECT_EQ(parser.ParseLine(1, line), 0);
    EXPECT_EQ(parser.PulseFlag(), 0);
    parser.SetPulseSwitch(1);
    EXPECT_EQ(parser.ParseLine(1, line), 1);
    EXPECT_EQ(line, "P$230394 123519 045.50");
}

TEST(ParserLimits, OnlyTheFirst1023BytesAreRead)
{
    // A sentence whose date field starts beyond the 1023rd byte ended early.
    QByteArray padded = "G$GPRMC,123519,A," + QByteArray(1100, '0') + "1,N,1,E,1,1,230394";
    CTextParser parser;
    EXPECT_EQ(parser.ParseLine(0, padded), 0);
    // 17 bytes, 950 zeros and the 18 that follow make 985, which fits; the leading zeros do not
    // change the latitude of 1.
    QByteArray fits = "G$GPRMC,123519,A," + QByteArray(950, '0') + "1,N,1,E,1,1,230394";
    EXPECT_EQ(parser.ParseLine(0, fits), 1);
    EXPECT_EQ(parser.CurrentFix().latitude, 1.0f);
}
