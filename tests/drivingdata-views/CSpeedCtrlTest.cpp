/*
 * Exercises a speed gauge that turns timed readings into three digit cells, first through its
 * numbers and then through its painted pixels. Readings go in by calls that differ in how they
 * treat readings of the same second; ShowSpeedAt picks the reading in force at a position, and
 * Digits returns the cells it left. The gauge keeps its last index and a repeat count between
 * ticks, so the hold limit tests depend on the exact number and order of ShowSpeedAt calls. The
 * painting tests use strips of single-coloured cells, so one pixel tells which cell was drawn.
 */
#include "drivingdata/views/CSpeedCtrl.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using drivingdata::CSpeedCtrl;
using drivingdata::CSpeedItem;

namespace
{

using Digits = std::array<std::uint16_t, 3>;
constexpr std::uint16_t B = CSpeedCtrl::kBlankDigit;
constexpr Digits kBlank{B, B, B};

// Digit cells have a green of 100 and unit cells a blue of 0, so no fill colour can equal this
// mask and only the one marked pixel of a cell turns transparent.
constexpr QRgb kMask = qRgb(255, 0, 255);
constexpr QRgb kBack = qRgb(0x26, 0x2A, 0x31);
constexpr int kDigitW = 8, kDigitH = 12, kUnitW = 16, kUnitH = 6;

// Cell i of the digit strip is filled with this colour; its top-left pixel
// has the transparent colour.
QRgb DigitColour(int cell)
{
    return qRgb(20 * cell, 100, 200);
}
QRgb UnitColour(int cell)
{
    return qRgb(200, 50 + 100 * cell, 0);
}

QString WriteStrip(const QString &path, int cells, int w, int h, QRgb (*colour)(int))
{
    QImage strip(cells * w, h, QImage::Format_RGB32);
    for (int i = 0; i < cells; ++i) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                strip.setPixel(i * w + x, y, colour(i));
        // Must follow the fill, which would otherwise paint over the marked pixel.
        strip.setPixel(i * w, 0, kMask);
    }
    // BMP keeps the colours exact, which the pixel comparisons need. ASSERT_TRUE cannot stand in a
    // function that returns a value, so a failed save is recorded and the path is returned all the
    // same.
    EXPECT_TRUE(strip.save(path, "BMP"));
    return path;
}

// Without a time, or with a negative one, the second is derived from the tag: tag 2000 gives
// 1'500'000'002. Tags of the same thousand therefore share a second, and AddReading would drop the
// later one.
CSpeedItem Reading(std::int32_t tag, float speed, std::int32_t valid = 1, std::int64_t time = -1)
{
    return CSpeedItem{tag, time < 0 ? 1'500'000'000 + tag / 1000 : time, speed, valid};
}

// A gauge with one reading of `speed` at 0 and one without speed at 10 s.
Digits Shown(float speed, float factor = 1.0f, std::int32_t valid = 1)
{
    CSpeedCtrl gauge;
    gauge.SetFactor(factor);
    gauge.AddReading(Reading(0, speed, valid));
    gauge.ShowSpeedAt(500);
    return gauge.Digits();
}

} // namespace

// Each speed is multiplied by the factor, rounded, and shown by its last three digits: 100 km/h in
// miles is about 62.1 and gives 0, 6, 2. 1099511627776 is 2 to the 40th, which a float holds
// exactly, so its last digits 776 are certain. A speed that rounds to zero counts as 0 even from
// below, while -100 blanks the gauge. With 3.0e38 and a factor of 10 only the product overflows.
TEST(SpeedGauge, ReadingsBecomeThreeDigits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char *what;
        float speed;
        float factor;
        std::int32_t valid;
        Digits digits;
    } cases[] = {
        {"45.4 km/h", 45.4f, 1.0f, 1, {0, 4, 5}},
        {"rounded half up", 45.5f, 1.0f, 1, {0, 4, 6}},
        {"100 km/h in mph", 100.0f, CSpeedCtrl::kMilesPerKilometre, 1, {0, 6, 2}},
        {"stopped", 0.0f, 1.0f, 1, {0, 0, 0}},
        {"just below zero rounds to zero", -0.4f, 1.0f, 1, {0, 0, 0}},
        {"last three digits of 1000", 1000.0f, 1.0f, 1, {0, 0, 0}},
        {"last three digits of 1234", 1234.0f, 1.0f, 1, {2, 3, 4}},
        {"999.5 rounds over to 1000", 999.5f, 1.0f, 1, {0, 0, 0}},
        {"far beyond an int", 1099511627776.0f, 1.0f, 1, {7, 7, 6}},
        {"without speed", 45.4f, 1.0f, 0, kBlank},
        {"valid other than 1 holds no speed", 45.4f, 1.0f, 2, kBlank},
        {"negative", -100.0f, 1.0f, 1, kBlank},
        {"not a number", nan, 1.0f, 1, kBlank},
        {"infinite", inf, 1.0f, 1, kBlank},
        {"minus infinite", -inf, 1.0f, 1, kBlank},
        {"factor overflows to infinity", 3.0e38f, 10.0f, 1, kBlank},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Shown(c.speed, c.factor, c.valid), c.digits) << c.what;
}

// ReadingAt gives the last index whose tag is not later than the position, so a tag takes effect
// at its own value: 1999 is still index 0, 2000 is index 1. After the last tag the final reading
// stays in force.
TEST(SpeedGauge, TheReadingInForceAtTheTime)
{
    CSpeedCtrl gauge;
    EXPECT_EQ(gauge.ReadingAt(0), -1) << "no readings";
    gauge.AddReading(Reading(1000, 10));
    gauge.AddReading(Reading(2000, 20));
    gauge.AddReading(Reading(3000, 30));
    const struct {
        std::int32_t t;
        int index;
    } cases[] = {{-5, -1}, {999, -1}, {1000, 0}, {1999, 0}, {2000, 1}, {3000, 2}, {1 << 30, 2}};
    for (const auto &c : cases)
        EXPECT_EQ(gauge.ReadingAt(c.t), c.index) << c.t;

    gauge.ShowSpeedAt(2500);
    EXPECT_EQ(gauge.Digits(), (Digits{0, 2, 0}));
    gauge.ShowSpeedAt(500);
    EXPECT_EQ(gauge.Digits(), kBlank) << "before the first reading";
    gauge.ShowSpeedAt(3100);
    EXPECT_EQ(gauge.Digits(), (Digits{0, 3, 0}));
}

TEST(SpeedGauge, ReadingsOutOfOrderAreSearchedFromTheStart)
{
    // Tags that fall back (a corrupt track) are searched as they stand: the
    // first later tag ends the search.
    CSpeedCtrl gauge;
    gauge.AppendReading(Reading(1000, 10, 1, 1));
    gauge.AppendReading(Reading(5000, 50, 1, 2));
    gauge.AppendReading(Reading(3000, 30, 1, 3));
    // Tag 5000 at index 1 is later than 4000 and ends the search at index 0, although index 2 with
    // tag 3000 would qualify. A binary search could answer 2 here.
    EXPECT_EQ(gauge.ReadingAt(4000), 0);
    EXPECT_EQ(gauge.ReadingAt(6000), 2);
}

TEST(SpeedGauge, HoldLimitBlanksAReadingThatStaysTooLong)
{
    CSpeedCtrl gauge;
    gauge.AddReading(Reading(0, 50));
    gauge.AddReading(Reading(1000, 60));
    // This far tag keeps reading 1 in force through the second loop, whose ticks run from 1100 to
    // 3100, and the tick at 3200 after it.
    gauge.AddReading(Reading(600000, 70));
    ASSERT_EQ(gauge.GetHoldLimit(), 20);

    // Reading 0 is the last index from the start: its first tick already
    // counts as a repeat, so the 21st tick blanks it.
    for (int tick = 1; tick <= 20; ++tick) {
        gauge.ShowSpeedAt(tick);
        EXPECT_EQ(gauge.Digits(), (Digits{0, 5, 0})) << tick;
    }
    gauge.ShowSpeedAt(21);
    EXPECT_EQ(gauge.Digits(), kBlank);
    gauge.ShowSpeedAt(22);
    EXPECT_EQ(gauge.Digits(), kBlank) << "stays blank on the same reading";

    // Another reading shows at once and counts its ticks afresh: the first
    // tick sets the count to 0, the 22nd exceeds the limit.
    for (int tick = 1; tick <= 21; ++tick) {
        gauge.ShowSpeedAt(1000 + tick * 100);
        EXPECT_EQ(gauge.Digits(), (Digits{0, 6, 0})) << tick;
    }
    gauge.ShowSpeedAt(1000 + 22 * 100);
    EXPECT_EQ(gauge.Digits(), kBlank);
    EXPECT_EQ(gauge.GetRepeatCount(), 21);
    gauge.ShowSpeedAt(600000);
    EXPECT_EQ(gauge.Digits(), (Digits{0, 7, 0}));
    EXPECT_EQ(gauge.GetRepeatCount(), 0);
    EXPECT_EQ(gauge.GetLastIndex(), 2);
}

TEST(SpeedGauge, SetHoldLimitScalesTheRepeatCount)
{
    const struct {
        std::int32_t ticks;
        std::int32_t repeat; // after 10 repeats at the limit of 20
        std::int32_t limit;
    } cases[] = {
        {40, 20, 40},              // rate 0.5
        {20, 10, 20}, {10, 0, 10}, // rate 2.0: 10 div 20 is 0
        {0, 10, 20},               // ignored: no limit of 0 ticks (and no division by it later)
        {-3, 10, 20},
    };
    for (const auto &c : cases) {
        CSpeedCtrl gauge;
        gauge.AddReading(Reading(0, 50));
        // All ten positions fall on reading 0, which matches the initial last index, so even the
        // first tick counts and the loop ends at 10 rather than 9.
        for (int i = 0; i < 10; ++i)
            gauge.ShowSpeedAt(i);
        ASSERT_EQ(gauge.GetRepeatCount(), 10);
        // Doubling the limit doubles the count from 10 to 20, and halving it drops the count to 0.
        // A refused value leaves both as they were.
        gauge.SetHoldLimit(c.ticks);
        EXPECT_EQ(gauge.GetRepeatCount(), c.repeat) << c.ticks;
        EXPECT_EQ(gauge.GetHoldLimit(), c.limit) << c.ticks;
    }
}

TEST(SpeedGauge, AddReadingKeepsOneReadingASecond)
{
    CSpeedCtrl gauge;
    gauge.AddReading(Reading(0, 10, 1, 100));
    gauge.AddReading(Reading(400, 11, 1, 100)); // same second: dropped
    gauge.AddReading(Reading(1000, 12, 1, 101));
    ASSERT_EQ(gauge.GetCount(), 2);
    EXPECT_EQ(gauge.GetReadings()[0].speed, 10.0f);
    EXPECT_EQ(gauge.GetReadings()[1].speed, 12.0f);

    // Times out of order: the walk stops at the first later time, so an
    // earlier second after it is not found and is appended again.
    gauge.AppendReading(Reading(2000, 13, 1, 99));
    // Stored times are now 100, 101, 99. The walk meets 100 at the first entry, already later than
    // 99, so the new reading becomes the fourth.
    gauge.AddReading(Reading(3000, 14, 1, 99));
    EXPECT_EQ(gauge.GetCount(), 4);
    gauge.AddReading(Reading(4000, 15, 1, 101));
    EXPECT_EQ(gauge.GetCount(), 4) << "found before any later time";
}

TEST(SpeedGauge, PulseReadingsReplaceTheSpeedOfTheirSecond)
{
    CSpeedCtrl gauge;
    gauge.MergePulseReading(Reading(100, 33, 1, 99)); // before any fix of its second: its own reading
    gauge.AddReading(Reading(1000, 40, 0, 100));      // fix without speed
    gauge.AddReading(Reading(2000, 50, 1, 101));
    // Index 1 holds second 100, so its speed becomes 42.6 and its valid goes from 0 to 1. If it
    // took over tag 1500 as well, position 1200 below would still fall on index 0 and show 33.
    gauge.MergePulseReading(Reading(1500, 42.6f, 1, 100));
    // A pulse line without speed overrides the fix too: 50 is replaced by kNoSpeed while valid
    // stays 1, so it is the negative speed that blanks the gauge later.
    gauge.MergePulseReading(Reading(2500, 77, 0, 101)); // a pulse line without speed
    gauge.MergePulseReading(Reading(3000, 60, 1, 102)); // no fix in its second
    ASSERT_EQ(gauge.GetCount(), 4);
    const auto &r = gauge.GetReadings();
    EXPECT_EQ(r[0].tag, 100);
    EXPECT_EQ(r[0].speed, 33.0f);
    EXPECT_EQ(r[1].tag, 1000) << "keeps its tag";
    EXPECT_EQ(r[1].time, 100) << "and its time";
    EXPECT_EQ(r[1].speed, 42.6f);
    EXPECT_EQ(r[1].valid, 1);
    EXPECT_EQ(r[2].speed, CSpeedCtrl::kNoSpeed);
    EXPECT_EQ(r[2].valid, 1);
    EXPECT_EQ(r[3].tag, 3000);

    gauge.ShowSpeedAt(1200);
    EXPECT_EQ(gauge.Digits(), (Digits{0, 4, 3}));
    gauge.ShowSpeedAt(2200);
    EXPECT_EQ(gauge.Digits(), kBlank) << "-100 holds no speed";
}

TEST(SpeedGauge, ClearingForgetsReadingsAndCounts)
{
    CSpeedCtrl gauge;
    gauge.AddReading(Reading(0, 10));
    gauge.AddReading(Reading(1000, 20));
    gauge.ShowSpeedAt(1000);
    gauge.ShowSpeedAt(1100);
    ASSERT_EQ(gauge.GetRepeatCount(), 1);
    gauge.ClearReadings();
    EXPECT_EQ(gauge.GetCount(), 0);
    // The starting value is 0, not -1, so the first tick on reading 0 counts as a repeat, as in a
    // new gauge.
    EXPECT_EQ(gauge.GetLastIndex(), 0);
    EXPECT_EQ(gauge.GetRepeatCount(), 0);
    EXPECT_EQ(gauge.Digits(), (Digits{0, 2, 0})) << "Blank is a call of its own";
    gauge.Blank();
    EXPECT_EQ(gauge.Digits(), kBlank);
    gauge.ShowSpeedAt(0);
    EXPECT_EQ(gauge.Digits(), kBlank) << "no readings";

    gauge.SetReadings({Reading(0, 88), Reading(1000, 99)});
    gauge.ShowSpeedAt(1500);
    EXPECT_EQ(gauge.Digits(), (Digits{0, 9, 9}));
}

// Gives each test fresh strips, eleven digit cells and two unit cells, and a gauge with no
// pictures loaded yet. The gauge is a widget, so a QApplication must exist before the fixture is
// constructed.
class SpeedGaugePainting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        digits = WriteStrip(dir.filePath(QStringLiteral("number.bmp")), 11, kDigitW, kDigitH, DigitColour);
        units = WriteStrip(dir.filePath(QStringLiteral("unit.bmp")), 2, kUnitW, kUnitH, UnitColour);
        gauge.resize(80, 20);
        gauge.SetBackground(kBack);
    }

    // Grabbing renders the widget without showing it, and RGB32 makes pixel() return opaque values
    // that compare equal to the qRgb constants. The saved picture is only for looking at: the
    // result of save is ignored, so a failed write does not fail the test.
    QImage Grab(const char *name)
    {
        const QImage image = gauge.grab().toImage().convertToFormat(QImage::Format_RGB32);
        image.save(QStringLiteral("%1/speed-%2.png").arg(QDir::tempPath(), QLatin1String(name)));
        return image;
    }

    QTemporaryDir dir;
    QString digits;
    QString units;
    CSpeedCtrl gauge;
};

TEST_F(SpeedGaugePainting, DigitsAndUnitFromTheirStripCells)
{
    ASSERT_TRUE(gauge.LoadDigitPictures(digits, kDigitW, kDigitH, kMask));
    ASSERT_TRUE(gauge.LoadUnitPictures(units, kUnitW, kUnitH, kMask));
    EXPECT_EQ(gauge.DigitSize(), QSize(kDigitW, kDigitH));
    gauge.SetSpacing(2);
    gauge.SetUnitIndex(1);
    gauge.AddReading(Reading(0, 72.3f));
    gauge.ShowSpeedAt(0);
    const QImage image = Grab("072-mph");

    const int expected[3] = {0, 7, 2};
    for (int i = 0; i < 3; ++i) {
        // Cell lefts are 0, 10 and 20. The pixel 4 right and 6 down lies inside the fill, away
        // from the corner that carries the mask.
        const int left = i * (kDigitW + 2);
        EXPECT_EQ(image.pixel(left + 4, 6), DigitColour(expected[i])) << i;
        EXPECT_EQ(image.pixel(left, 0), kBack) << "transparent pixel of cell " << i;
    }
    EXPECT_EQ(image.pixel(8, 6), kBack) << "spacing";
    // Unit after three cells and spacings, bottom-aligned with the digits.
    const QPoint unit(3 * (kDigitW + 2), kDigitH - kUnitH);
    // The unit starts at (30, 6); these three pixels are its middle, the background one row above
    // it, and its transparent corner.
    EXPECT_EQ(image.pixel(unit + QPoint(8, 3)), UnitColour(1));
    EXPECT_EQ(image.pixel(unit + QPoint(8, -1)), kBack);
    EXPECT_EQ(image.pixel(unit), kBack);

    gauge.Blank();
    EXPECT_EQ(Grab("blank").pixel(4, 6), DigitColour(10)) << "the blank cell";
}

TEST_F(SpeedGaugePainting, WithoutPicturesOnlyTheBackground)
{
    EXPECT_FALSE(
        gauge.LoadDigitPictures(dir.filePath(QStringLiteral("missing.bmp")), kDigitW, kDigitH, kMask));
    // The file exists here; it is the cell width of 0 that makes the load fail.
    EXPECT_FALSE(gauge.LoadUnitPictures(units, 0, kUnitH, kMask)) << "no cell of width 0";
    EXPECT_FALSE(gauge.HasDigitPictures());
    EXPECT_FALSE(gauge.HasUnitPictures());
    gauge.AddReading(Reading(0, 50));
    gauge.ShowSpeedAt(0);
    const QImage image = Grab("nopictures");
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), kBack) << x << "," << y;
}

TEST_F(SpeedGaugePainting, ReloadingDropsTheOldPictures)
{
    ASSERT_TRUE(gauge.LoadDigitPictures(digits, kDigitW, kDigitH, kMask));
    // A failed load leaves the gauge without digit pictures even though a good set was loaded
    // before.
    EXPECT_FALSE(
        gauge.LoadDigitPictures(dir.filePath(QStringLiteral("missing.bmp")), kDigitW, kDigitH, kMask));
    EXPECT_FALSE(gauge.HasDigitPictures());
}
