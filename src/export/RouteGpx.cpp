/*
 * Writes the fixes in the order given as points of a single track segment, building the XML in
 * memory; with no fixes the result is still a complete document with an empty segment.
 */
#include "export/RouteGpx.h"

#include <QDateTime>
#include <QXmlStreamWriter>

namespace exporting
{

QByteArray RouteGpx(const std::vector<drivingdata::CGps> &fixes, const QString &name)
{
    QByteArray text;
    QXmlStreamWriter x(&text);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("gpx"));
    // Comes after the gpx start element, so the namespace is declared on that element.
    x.writeDefaultNamespace(QStringLiteral("http://www.topografix.com/GPX/1/1"));
    x.writeAttribute(QStringLiteral("version"), QStringLiteral("1.1"));
    x.writeAttribute(QStringLiteral("creator"), QStringLiteral("dashplay"));
    x.writeStartElement(QStringLiteral("trk"));
    x.writeTextElement(QStringLiteral("name"), name);
    x.writeStartElement(QStringLiteral("trkseg"));
    for (const drivingdata::CGps &f : fixes) {
        x.writeStartElement(QStringLiteral("trkpt"));
        // Numbers in the C locale, whatever the user's.
        x.writeAttribute(QStringLiteral("lat"),
                         QString::number(drivingdata::ToDegrees(double(f.latitude) * 0.01), 'f', 7));
        x.writeAttribute(QStringLiteral("lon"),
                         QString::number(drivingdata::ToDegrees(double(f.longitude) * 0.01), 'f', 7));
        // A fix with a time of zero or less keeps its position but gets no time element. The
        // attributes have to be written before this child, which closes the start tag.
        if (f.time > 0)
            x.writeTextElement(QStringLiteral("time"),
                               QDateTime::fromSecsSinceEpoch(f.time, Qt::UTC).toString(Qt::ISODate));
        x.writeEndElement();
    }
    // Also closes trkseg, trk and gpx, which are still open here.
    x.writeEndDocument();
    return text;
}

} // namespace exporting
