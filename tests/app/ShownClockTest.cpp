// The time of day on screen: the recorder's clock from the name plus the
// position, its drift against the GPS taken away while the zone stays.
#include "app/ShownClock.h"

#include <gtest/gtest.h>

namespace
{

const QDateTime kStart(QDate(2025, 2, 22), QTime(6, 45, 54), Qt::UTC);

// Fixes a second apart whose UTC time is the recorder's clock plus offsetS.
drivingdata::CGpsArray Fixes(double offsetS, int count = 10)
{
    drivingdata::CGpsArray fixes;
    for (int i = 0; i < count; ++i) {
        drivingdata::CGps f;
        f.valid = 1;
        f.tag = i * 1000;
        f.time = std::llround(double(kStart.toSecsSinceEpoch()) + f.tag / 1000.0 + offsetS);
        fixes.append(f);
    }
    return fixes;
}

} // namespace

TEST(ShownClock, RecorderClockSetRightByTheGps)
{
    const struct {
        const char *what;
        drivingdata::CGpsArray fixes;
        std::int64_t ms;
        const char *shown;
    } cases[] = {
        {"no fix: the recorder's clock", {}, 1500, "06:45:55"},
        {"UTC 10 h behind, recorder 3 s slow", Fixes(-36000 + 3), 0, "06:45:57"},
        {"a half-hour zone, recorder 2 s fast", Fixes(5 * 3600 + 1800 - 2), 2000, "06:45:54"},
        {"the same zone and no drift", Fixes(0), 61000, "06:46:55"},
        {"across midnight", Fixes(-7), 17 * 3600 * 1000LL + 14 * 60 * 1000, "23:59:47"},
    };
    for (const auto &c : cases) {
        app::ShownClock clock;
        clock.Open(kStart, c.fixes);
        EXPECT_EQ(clock.TextAt(c.ms), QString::fromLatin1(c.shown)) << c.what;
    }
}

TEST(ShownClock, InvalidFixesAndNoClock)
{
    drivingdata::CGpsArray fixes = Fixes(5);
    for (drivingdata::CGps &f : fixes)
        f.valid = 0;
    app::ShownClock clock;
    clock.Open(kStart, fixes);
    EXPECT_FALSE(clock.DriftSeconds().has_value());
    EXPECT_EQ(clock.TextAt(0), QStringLiteral("06:45:54"));
    clock.Open(QDateTime(), Fixes(5));
    EXPECT_EQ(clock.TextAt(0), QString());
    clock.Open(kStart, Fixes(5));
    ASSERT_TRUE(clock.DriftSeconds().has_value());
    EXPECT_NEAR(*clock.DriftSeconds(), 5, 0.5);
    clock.Close();
    EXPECT_EQ(clock.TextAt(0), QString());
}
