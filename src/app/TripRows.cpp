/*
 * Formats a trip and its measured figures as the ready texts of one list row, converting
 * kilometres to miles when asked.
 */
#include "app/TripRows.h"

#include "app/TimeText.h"
#include "recordings/RecordingRows.h"

#include <cmath>

namespace app
{

namespace
{
constexpr double kKmPerMile = 1.609344;
}

TripRow TripRowTexts(const Trip &trip, const drivingdata::TripFigures &figures, int jolts, bool mph)
{
    TripRow row;
    const QDateTime start = trip.Start();
    row.start = FormatLocalDate(start.toString(QStringLiteral("yyyy-MM-dd")), LocalDateKind::Date) + u' ' +
                FormatLocalDate(start.toString(QStringLiteral("HH:mm:ss")), LocalDateKind::Time);
    // Part seconds are cut off: 61999 ms shows as 00:01:01.
    row.duration = TimeText(qint32(trip.DurationMs() / 1000));
    const double km = figures.distanceM / 1000;
    row.distance = mph ? QStringLiteral("%1 mi").arg(km / kKmPerMile, 0, 'f', 1)
                       : QStringLiteral("%1 km").arg(km, 0, 'f', 1);
    // Without fixes the text stays empty, so an unmeasured speed is not shown as 0.
    if (figures.fixes > 0) {
        // Converted before rounding: 103 km/h is just about 64.0 and shows as 64 mph.
        const double top = mph ? figures.maxSpeedKmh / kKmPerMile : figures.maxSpeedKmh;
        row.topSpeed = QStringLiteral("%1 %2")
                           .arg(std::lround(top))
                           .arg(mph ? QStringLiteral("mph") : QStringLiteral("km/h"));
    }
    row.jolts = QString::number(jolts);
    row.events = QString::number(trip.events.size());
    return row;
}

} // namespace app
