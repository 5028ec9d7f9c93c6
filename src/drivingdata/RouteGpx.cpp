/*
 * Streams the fixes through one QXmlStreamWriter into a byte array, in a single pass and in input
 * order. An optional speedOf decides two things that must stay in step: whether the root element
 * declares the gpxtpx prefix, and whether the points use it.
 */
#include "drivingdata/RouteGpx.h"

#include <QDateTime>
#include <QXmlStreamWriter>

namespace drivingdata
{

namespace
{

QString Number(double v, int decimals)
{
    return QString::number(v, 'f', decimals); // always the C locale, whatever the user's
}

// Must run while a trkpt is open, since the elements written here become its children.
void WriteSpeedAndCourse(QXmlStreamWriter &x, double speedKmh, double course)
{
    x.writeStartElement(QStringLiteral("extensions"));
    x.writeStartElement(QStringLiteral("gpxtpx:TrackPointExtension"));
    // km/h to m/s: 90 km/h is written as 25.000.
    x.writeTextElement(QStringLiteral("gpxtpx:speed"), Number(speedKmh / 3.6, 3));
    x.writeTextElement(QStringLiteral("gpxtpx:course"), Number(course, 2));
    x.writeEndElement();
    x.writeEndElement();
}

} // namespace

QByteArray RouteGpx(std::span<const drivingdata::CGps> fixes, const QString &name, const FixSpeed &speedOf)
{
    QByteArray text;
    QXmlStreamWriter x(&text);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("gpx"));
    x.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
    if (speedOf)
        x.writeNamespace(QStringLiteral("http://www.garmin.com/xmlschemas/TrackPointExtension/v2"),
                         QStringLiteral("gpxtpx"));
    x.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    x.writeAttribute(QStringLiteral("creator"), QStringLiteral("dashplay"));
    x.writeStartElement(QStringLiteral("trk"));
    x.writeTextElement(QStringLiteral("name"), name);
    x.writeStartElement(QStringLiteral("trkseg"));
    for (const drivingdata::CGps &f : fixes) {
        x.writeStartElement(QStringLiteral("trkpt"));
        x.writeAttribute(QStringLiteral("lat"), Number(drivingdata::ToDegrees(double(f.latitude) * 0.01), 7));
        x.writeAttribute(QStringLiteral("lon"),
                         Number(drivingdata::ToDegrees(double(f.longitude) * 0.01), 7));
        // A time of zero would come out as the start of 1970, so such a point gets no time
        // element.
        if (f.time > 0)
            x.writeTextElement(QStringLiteral("time"),
                               QDateTime::fromSecsSinceEpoch(f.time, Qt::UTC).toString(Qt::ISODate));
        // GPX 1.1 wants extensions after the point's other children, so this follows the time.
        if (speedOf)
            WriteSpeedAndCourse(x, speedOf(f), f.course);
        x.writeEndElement();
    }
    // Closes trkseg, trk and gpx, which are still open here; without fixes the segment is simply
    // empty.
    x.writeEndDocument();
    return text;
}

} // namespace drivingdata
