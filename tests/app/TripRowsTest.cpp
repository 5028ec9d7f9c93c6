// The trip list's row texts: figures in the user's unit, the trip's start
// in the user's form.
#include "app/TripRows.h"

#include "recordings/RecordingRows.h"

#include <gtest/gtest.h>

TEST(TripRows, FiguresInEitherUnit)
{
    Trip trip;
    const QDateTime start(QDate(2025, 2, 22), QTime(6, 45, 54), Qt::UTC);
    // 180000 ms and 67500 ms make 247500 ms, or 4 min 7.5 s; the expected 00:04:07 drops the half
    // second.
    trip.recordings = {{"/c/a.MP4", start, 180000}, {"/c/b.MP4", start.addSecs(180), 67500}};
    trip.events = {QStringLiteral("/c/e.MP4")};
    drivingdata::TripFigures f;
    // 43002 m is 26.72 miles and 103.4 km/h is 64.25 mph, so distance keeps one decimal and speed
    // none.
    f.distanceM = 43002;
    f.maxSpeedKmh = 103.4;
    f.fixes = 240;
    const struct {
        bool mph;
        const char *distance, *top;
    } cases[] = {{false, "43.0 km", "103 km/h"}, {true, "26.7 mi", "64 mph"}};
    for (const auto &c : cases) {
        const app::TripRow row = app::TripRowTexts(trip, f, 3, c.mph);
        EXPECT_EQ(row.distance, QLatin1String(c.distance));
        EXPECT_EQ(row.topSpeed, QLatin1String(c.top));
        EXPECT_EQ(row.duration, QStringLiteral("00:04:07"));
        EXPECT_EQ(row.jolts, QStringLiteral("3"));
        EXPECT_EQ(row.events, QStringLiteral("1"));
        // Built with the same formatter, so the check holds whatever date form is in use.
        EXPECT_EQ(row.start, FormatLocalDate("2025-02-22", LocalDateKind::Date) + ' ' +
                                 FormatLocalDate("06:45:54", LocalDateKind::Time));
    }
    // The top speed still stands at 103.4, so the empty text comes from the count of fixes alone.
    f.fixes = 0; // no GPS: no top speed to tell
    EXPECT_EQ(app::TripRowTexts(trip, f, 0, false).topSpeed, QString());
}
