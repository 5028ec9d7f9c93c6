#pragma once

#include "drivingdata/CGSensorItem.h"
#include "drivingdata/CGps.h"
#include "drivingdata/CSpeedItem.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRect>

#include <cstdint>
#include <vector>

namespace exporting
{

// What the playable video draws over the pictures: the date and time (local),
// the speed, the position and a strip of the G-sensor curves around the
// moment with a line at it. The bottom twelfth of the picture stays clear:
// the recorder's frame code lives there.
class CTelemetryOverlay
{
public:
    struct Data {
        std::vector<drivingdata::CGSensorItem> samples; // ascending in time, 1/100 g
        std::vector<drivingdata::CGps> fixes;           // valid fixes, ascending in time
        std::vector<drivingdata::CSpeedItem> speeds;    // ascending in time
        QDateTime recorderClock;                        // at media time 0
        double gpsMinusRecorderS = 0;                   // the recorder clock's error against GPS time
        bool mph = false;
    };

    explicit CTelemetryOverlay(Data data);

    // Draws the telemetry of media time atMs onto the picture (or a
    // transparent layer of its size); the rectangles drawn into.
    QList<QRect> Draw(QImage &picture, std::int64_t atMs) const;

    // The texts drawn for a moment, for tests and the dialog. The clock is
    // the moment's own time to the tenth of a second: the recorder's clock
    // moved by its error against GPS (from the fixes' time where the
    // recording's name gives no clock).
    QString ClockText(std::int64_t atMs) const;
    QString SpeedText(std::int64_t atMs) const;
    QString PositionText(std::int64_t atMs) const;

private:
    void DrawStrip(QPainter &p, const QRect &box, std::int64_t atMs) const;
    const drivingdata::CGps *FixAt(std::int64_t atMs) const;

    Data m_data;
};

} // namespace exporting
