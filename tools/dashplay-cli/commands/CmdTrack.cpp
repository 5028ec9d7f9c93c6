/*
 * Turns the data track of recordings into JSON, CSV, GPX or KML text on stdout. cmdTrack checks
 * the options, then either walks the given files one by one or passes to TripTrack, which looks up
 * one trip and collects its recordings as a single track. Both paths first offer the work to
 * HandOverTrack and go on only when it returns a negative status. The readings then land in a
 * Collected, from which Formatted picks the writer. Problems go to stderr, so stdout carries
 * nothing but the track.
 */
#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"
#include "support/TrackSource.h"
#include "support/TripSource.h"

#include "drivingdata/CV900Parser.h"
#include "drivingdata/RouteGpx.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamWriter>

#include <span>

namespace cli
{

namespace
{

using datatrack::CCollectedTrack;
using drivingdata::CGps;
using drivingdata::CSpeedItem;

// Seconds since 1970 as ISO 8601 text. The UTC spec makes Qt end the text in Z, so 0 gives
// 1970-01-01T00:00:00Z whatever the zone of the machine.
QString Utc(std::int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

// Fixed-point text that never turns to an exponent: 12.345678 with 2 decimals gives 12.35.
QString Number(double v, int decimals)
{
    return QString::number(v, 'f', decimals); // always the C locale
}

// The speed of a fix after pulse readings were merged in: the reading of the
// fix's second, or the fix's own speed.
double SpeedOf(const Collected &c, const CGps &fix)
{
    // Time and tag must both match, so fixes that share a second but not a tag are looked up
    // separately. The test is for presence, not value: a reading of 0 km/h still replaces the
    // fix's own speed.
    const auto it = c.readingSpeeds.constFind({fix.time, fix.tag});
    return it == c.readingSpeeds.constEnd() ? fix.speed : *it;
}

// One JSON object; file (when given) names the recording it came from.
QByteArray Json(const Collected &c, const QString &file)
{
    // QJsonObject keeps its keys sorted, so the order of the inserts below does not show in the
    // output.
    QJsonObject o;
    // An empty name leaves the key out altogether; that is how a single file and a trip are
    // printed.
    if (!file.isEmpty())
        o.insert(QStringLiteral("file"), file);
    o.insert(QStringLiteral("duration_ms"), double(c.durationMs));
    o.insert(QStringLiteral("lines"), c.track.lines);
    o.insert(QStringLiteral("failed_reads"), c.track.failures);
    QJsonArray samples;
    for (const auto &s : c.track.samples)
        samples.append(QJsonObject{{QStringLiteral("tag"), s.tag},
                                   {QStringLiteral("x"), s.x},
                                   {QStringLiteral("y"), s.y},
                                   {QStringLiteral("z"), s.z}});
    o.insert(QStringLiteral("gsensor"), samples);
    // speed_kmh is the fix's own speed here, while the other formats go through SpeedOf; the
    // readings themselves stand under "speeds". Coordinates are widened to double, scaled by 0.01
    // and then given to ToDegrees. Csv and Kml repeat these steps, so a change to them has to
    // reach all three.
    QJsonArray fixes;
    for (const CGps &f : c.fixes)
        fixes.append(QJsonObject{{QStringLiteral("tag"), f.tag},
                                 {QStringLiteral("time"), Utc(f.time)},
                                 {QStringLiteral("lat"), drivingdata::ToDegrees(double(f.latitude) * 0.01)},
                                 {QStringLiteral("lon"), drivingdata::ToDegrees(double(f.longitude) * 0.01)},
                                 {QStringLiteral("speed_kmh"), double(f.speed)},
                                 {QStringLiteral("course"), double(f.course)}});
    o.insert(QStringLiteral("fixes"), fixes);
    // The time of a reading is written as the plain number, not as ISO text like that of a fix.
    QJsonArray speeds;
    for (const CSpeedItem &r : c.track.speeds)
        speeds.append(QJsonObject{{QStringLiteral("tag"), r.tag},
                                  {QStringLiteral("time"), double(r.time)},
                                  {QStringLiteral("speed_kmh"), double(r.speed)},
                                  {QStringLiteral("valid"), r.valid}});
    o.insert(QStringLiteral("speeds"), speeds);
    // Compact output holds no line breaks, so the added one makes each object exactly one line,
    // which JSON Lines needs when several files are printed.
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// Puts three kinds of rows under one header of 11 columns. Each row has ten commas and leaves
// empty what its kind lacks: a gsensor row fills kind, tag_ms, x, y and z. A new column means
// changing the header and all three patterns together. Rows are grouped by kind, not sorted by
// tag.
QByteArray Csv(const Collected &c)
{
    QByteArray text = "kind,tag_ms,time_utc,lat,lon,speed_kmh,course,x,y,z,valid\n";
    for (const auto &s : c.track.samples)
        text += QStringLiteral("gsensor,%1,,,,,,%2,%3,%4,\n").arg(s.tag).arg(s.x).arg(s.y).arg(s.z).toUtf8();
    // Each arg call fills the lowest markers still left: the tag takes %1, the call with five
    // strings %2 to %6, and the last one %7. Reordering the calls would shift values into other
    // columns.
    for (const CGps &f : c.fixes)
        text += QStringLiteral("fix,%1,%2,%3,%4,%5,%6,,,,%7\n")
                    .arg(f.tag)
                    .arg(Utc(f.time), Number(drivingdata::ToDegrees(double(f.latitude) * 0.01), 7),
                         Number(drivingdata::ToDegrees(double(f.longitude) * 0.01), 7),
                         Number(SpeedOf(c, f), 2), Number(f.course, 2))
                    .arg(f.valid)
                    .toUtf8();
    // A reading with a time of 0 or less gets an empty time field instead of a date in 1970.
    for (const CSpeedItem &r : c.track.speeds)
        text += QStringLiteral("speed,%1,%2,,,%3,,,,,%4\n")
                    .arg(r.tag)
                    .arg(r.time > 0 ? Utc(r.time) : QString(), Number(r.speed, 2))
                    .arg(r.valid)
                    .toUtf8();
    return text;
}

// KML 2.2 with a gx:Track: one <when> (UTC) and one <gx:coord> per fix and
// the speeds as an array of extended data, as Google Earth reads them.
QByteArray Kml(const Collected &c, const QString &name)
{
    QByteArray text;
    QXmlStreamWriter x(&text);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("kml"));
    x.writeDefaultNamespace(QStringLiteral("http://www.opengis.net/kml/2.2"));
    // The elements below are written with a literal "gx:" in their names, so the prefix has to be
    // declared here, on the element that encloses them all.
    x.writeNamespace(QStringLiteral("http://www.google.com/kml/ext/2.2"), QStringLiteral("gx"));
    x.writeStartElement(QStringLiteral("Document"));
    x.writeTextElement(QStringLiteral("name"), name);
    // The id "drive" and the field name "speed" are referred to again by schemaUrl "#drive" and by
    // the SimpleArrayData below; the two places must stay the same.
    x.writeStartElement(QStringLiteral("Schema"));
    x.writeAttribute(QStringLiteral("id"), QStringLiteral("drive"));
    x.writeStartElement(QStringLiteral("gx:SimpleArrayField"));
    x.writeAttribute(QStringLiteral("name"), QStringLiteral("speed"));
    x.writeAttribute(QStringLiteral("type"), QStringLiteral("float"));
    x.writeTextElement(QStringLiteral("displayName"), QStringLiteral("Speed (km/h)"));
    x.writeEndElement();
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("Placemark"));
    x.writeTextElement(QStringLiteral("name"), name);
    x.writeStartElement(QStringLiteral("gx:Track"));
    // KML pairs times, positions and speeds by their place in the track, not by nesting. This
    // loop, the next one and the one for gx:value must therefore walk the same fixes in the same
    // order and skip none.
    for (const CGps &f : c.fixes)
        x.writeTextElement(QStringLiteral("when"), Utc(f.time));
    // KML takes longitude before latitude, the reverse of the CSV columns, and the third number is
    // the altitude, written as 0.
    for (const CGps &f : c.fixes)
        x.writeTextElement(QStringLiteral("gx:coord"),
                           Number(drivingdata::ToDegrees(double(f.longitude) * 0.01), 7) + QLatin1Char(' ') +
                               Number(drivingdata::ToDegrees(double(f.latitude) * 0.01), 7) +
                               QStringLiteral(" 0"));
    x.writeStartElement(QStringLiteral("ExtendedData"));
    x.writeStartElement(QStringLiteral("SchemaData"));
    x.writeAttribute(QStringLiteral("schemaUrl"), QStringLiteral("#drive"));
    x.writeStartElement(QStringLiteral("gx:SimpleArrayData"));
    x.writeAttribute(QStringLiteral("name"), QStringLiteral("speed"));
    for (const CGps &f : c.fixes)
        x.writeTextElement(QStringLiteral("gx:value"), Number(SpeedOf(c, f), 2));
    // Closes the seven elements still open, from gx:SimpleArrayData out to kml.
    x.writeEndDocument();
    return text;
}

// One recording's or one trip's track in the format asked for.
QByteArray Formatted(const Collected &c, const QString &format, const QString &name, const QString &file)
{
    // name is used by GPX and KML only, and file by JSON only.
    if (format == QLatin1String("csv"))
        return Csv(c);
    // The callback gives GPX the same merged speeds as CSV and KML. The span only borrows the
    // fixes, so c has to stay unchanged during the call.
    if (format == QLatin1String("gpx"))
        return drivingdata::RouteGpx(std::span(c.fixes.constData(), std::size_t(c.fixes.size())), name,
                                     [&c](const CGps &f) { return SpeedOf(c, f); });
    if (format == QLatin1String("kml"))
        return Kml(c, name);
    // Whatever is not matched above becomes JSON; cmdTrack has already refused unknown format
    // names.
    return Json(c, file);
}

// track --trip N DIR: the trip's recordings one after another, their times
// on the trip's clock.
int TripTrack(const CommandLine &line, const QString &format, bool pulse)
{
    // toInt leaves ok false for an empty value or one that is no number; the range test below then
    // refuses 0 and negative numbers.
    bool ok = false;
    const int number = line.Value(QStringLiteral("trip")).toInt(&ok, 10);
    int gap = CTripCatalogue::kDefaultGapSeconds;
    if (!ok || number < 1)
        return line.UsageError(QStringLiteral("--trip takes a trip number, from 1"));
    if (line.IsSet(QStringLiteral("gap")) && !ReadGap(line.Value(QStringLiteral("gap")), gap))
        return line.UsageError(QStringLiteral("--gap takes whole seconds, 0 or more"));
    if (line.Positional().size() != 1)
        return line.UsageError(QStringLiteral("--trip takes one DIR"));
    CTripCatalogue catalogue;
    QString error;
    if (!FindTrips(line.Positional().front(), gap, catalogue, error))
        return fail(QStringLiteral("track: ") + error);
    // Trip numbers start at 1 and the list at 0, so this test keeps at(number - 1) in range: with
    // 3 trips, 3 reads index 2 and 4 is refused. The numbers depend on the gap, so N fits a
    // listing made with the same gap.
    if (number > catalogue.Trips().size())
        return fail(QStringLiteral("track: no trip %1 in %2 (it has %3)")
                        .arg(number)
                        .arg(line.Positional().front())
                        .arg(catalogue.Trips().size()));
    const Trip &trip = catalogue.Trips().at(number - 1);
    QStringList paths;
    for (const TripRecording &r : trip.recordings)
        paths << r.path;
    // A status of 0 or more means the command is done and is its exit status; a negative one means
    // the work goes on here. Nothing has been printed by this function yet, so the track cannot
    // come out twice.
    if (const int status = HandOverTrack(paths); status >= 0)
        return status;
    QStringList problems;
    const Collected c = CollectTrip(trip, pulse, problems);
    for (const QString &problem : std::as_const(problems))
        err(QStringLiteral("track: ") + problem);
    // As many problems as recordings counts as nothing read, and stdout stays empty. With one
    // problem among three recordings the track is still printed, but the status is 1.
    if (problems.size() == paths.size())
        return 1;
    out(Formatted(c, format, QStringLiteral("trip %1").arg(number), QString()));
    return problems.isEmpty() ? 0 : 1;
}

} // namespace

// Wrong uses are refused before a recording is read, so a usage error never follows partial
// output.
int cmdTrack(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("track"),
        {QStringLiteral("track FILE... [--pulse] [--format json|csv|gpx|kml]"),
         QStringLiteral("track --trip N DIR [--gap SECONDS] [--pulse] [--format json|csv|gpx|kml]")},
        QStringLiteral("Reads the data track of recordings as the player does and prints the G-sensor "
                       "samples, GPS fixes and speed readings. With several files (JSON only) each "
                       "file gives one line of JSON (JSON Lines) with its \"file\"; a file that "
                       "cannot be read is reported on stderr and the others go on. With --trip, "
                       "the whole trip N of the recordings below DIR (as trips numbers them), "
                       "its times on the trip's clock from its first picture."));
    line.AddFlag(QStringLiteral("pulse"),
                 QStringLiteral("The vehicle has a speed-pulse input: merge its readings."));
    line.AddValue(
        QStringLiteral("format"), QStringLiteral("FORMAT"),
        QStringLiteral("json (default), csv, gpx (1.1 with speed and course) or kml (2.2 gx:Track)."));
    line.AddValue(QStringLiteral("trip"), QStringLiteral("N"),
                  QStringLiteral("Trip N of the recordings below DIR, as trips numbers them."));
    line.AddValue(QStringLiteral("gap"), QStringLiteral("SECONDS"),
                  QStringLiteral("With --trip: the longest pause inside a trip (default %1).")
                      .arg(CTripCatalogue::kDefaultGapSeconds));
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    const QString format =
        line.IsSet(QStringLiteral("format")) ? line.Value(QStringLiteral("format")) : QStringLiteral("json");
    // Names are compared exactly, so "CSV" in capitals is refused. Formatted relies on this check,
    // as it would print JSON for an unknown name.
    if (format != QLatin1String("json") && format != QLatin1String("csv") && format != QLatin1String("gpx") &&
        format != QLatin1String("kml"))
        return line.UsageError(QStringLiteral("no format \"%1\"").arg(format));
    const bool pulse = line.IsSet(QStringLiteral("pulse"));
    // Has to come before the checks on files: with --trip the positional word is a folder, and
    // --gap is allowed.
    if (line.IsSet(QStringLiteral("trip")))
        return TripTrack(line, format, pulse);
    if (line.IsSet(QStringLiteral("gap")))
        return line.UsageError(QStringLiteral("--gap only with --trip"));
    const QStringList &paths = line.Positional();
    if (paths.isEmpty())
        return line.UsageError(QStringLiteral("FILE is missing"));
    // CSV, GPX and KML are each a whole document with its own header, so several in a row would
    // not form one readable file. JSON objects can follow each other line by line.
    const bool batch = paths.size() > 1;
    if (batch && format != QLatin1String("json"))
        return line.UsageError(QStringLiteral("several files only with --format json"));
    if (const int status = HandOverTrack(paths); status >= 0)
        return status;

    // Keeps a failure to the end, as a later success does not reset it: if the second of three
    // files fails, the other two are printed and the status is that of the failure.
    int result = 0;
    for (const QString &path : paths) {
        // A new Collected for each file, so no samples or fixes carry over from the one before.
        Collected c;
        // An empty string means success; other text is the problem to report.
        if (const QString problem = CollectTrack(path, pulse, c); !problem.isEmpty()) {
            result = fail(QStringLiteral("track: %1").arg(problem));
            continue;
        }
        out(Formatted(c, format, QFileInfo(path).fileName(), batch ? path : QString()));
    }
    return result;
}

} // namespace cli
