// The playable video's clock: the moment's own time, to the tenth of a second.

#include "export/CTelemetryOverlay.h"

#include <gtest/gtest.h>

namespace
{

using exporting::CTelemetryOverlay;

TEST(TelemetryOverlayTest, TheClockIsTheRecorderClockMovedByItsErrorAgainstGps)
{
    const QDateTime clock(QDate(2017, 6, 28), QTime(2, 34, 11));
    drivingdata::CGps fix{};
    fix.valid = true;
    fix.tag = 9050;
    // Without a recorder clock the fix carries the time: tagged 9050 ms, it makes 9550 ms half a
    // second past 02:34:20.
    fix.time = clock.toSecsSinceEpoch() + 9; // the last fix before the moment: 02:34:20
    const struct {
        const char *what;
        QDateTime recorderClock;
        double gpsMinusRecorderS;
        std::int64_t atMs;
        const char *shown;
    } cases[] = {
        {"a second into the last fix's second", clock, 0, 10000, "2017-06-28 02:34:21.0"},
        {"the clock ahead of GPS", clock, -0.05, 10000, "2017-06-28 02:34:20.9"},
        {"the clock behind GPS", clock, 1.25, 10390, "2017-06-28 02:34:22.6"},
        {"no clock in the name: the fix's time", {}, 0, 9550, "2017-06-28 02:34:20.5"},
    };
    for (const auto &c : cases) {
        CTelemetryOverlay overlay({{}, {fix}, {}, c.recorderClock, c.gpsMinusRecorderS, false});
        EXPECT_EQ(overlay.ClockText(c.atMs).toStdString(), c.shown) << c.what;
    }
}

} // namespace
