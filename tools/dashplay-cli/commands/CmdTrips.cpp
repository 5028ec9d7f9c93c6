// dashplay-cli trips DIR [--gap SECONDS] [--format json|csv]
//
// The drives on a card: the recordings below DIR grouped into trips by the
// recorder's clock in their names, with each trip's figures from its data
// track.

#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"
#include "support/TripSource.h"

#include "drivingdata/CTripMeter.h"
#include "export/TripMeasure.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli
{

namespace
{

// A trip as the command prints it.
struct TripRow {
    int number = 0;
    // Points into the catalogue's list, not at a copy, so a row may be used only while that
    // catalogue lives and its trips stay unchanged.
    const Trip *trip = nullptr;
    drivingdata::TripFigures figures;
    // Kept beside the figures because it comes from the measurement, not from TripFigures.
    int jolts = 0;
};

// Drops the folders, so DIR/a/x.ts is listed as x.ts. Files of the same name in different folders
// look alike in the output.
QStringList FileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &p : paths)
        names << QFileInfo(p).fileName();
    return names;
}

QStringList RecordingNames(const Trip &t)
{
    QStringList paths;
    for (const TripRecording &r : t.recordings)
        paths << r.path;
    return FileNames(paths);
}

// The recorder's clock, which has no zone, to the second.
QString Clock(const QDateTime &t)
{
    // No zone or Z is added, so a reader cannot take the text for UTC. An invalid time gives an
    // empty string.
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString Number(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

QByteArray Json(const TripRow &r)
{
    const Trip &t = *r.trip;
    // The figures go to text and back to round them: a distance of 1234.56 becomes "1234.6" and
    // then the number 1234.6. As numbers they lose closing zeros, so a speed of 12.50 is printed
    // as 12.5 here but stays 12.50 in CSV.
    const QJsonObject o{
        {QStringLiteral("trip"), r.number},
        {QStringLiteral("kind"), TypeLetter(t.kind)},
        {QStringLiteral("start"), Clock(t.Start())},
        {QStringLiteral("end"), Clock(t.End())},
        {QStringLiteral("recordings"), QJsonArray::fromStringList(RecordingNames(t))},
        {QStringLiteral("events"), QJsonArray::fromStringList(FileNames(t.events))},
        {QStringLiteral("duration_s"), Number(double(t.DurationMs()) / 1000, 3).toDouble()},
        {QStringLiteral("distance_m"), Number(r.figures.distanceM, 1).toDouble()},
        {QStringLiteral("max_speed_kmh"), Number(r.figures.maxSpeedKmh, 2).toDouble()},
        {QStringLiteral("avg_speed_kmh"), Number(r.figures.avgSpeedKmh, 2).toDouble()},
        {QStringLiteral("jolts"), r.jolts},
        {QStringLiteral("dropped_fixes"), r.figures.droppedFixes},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

// A CSV field: quoted when it holds a comma, a quote or a line end.
QString CsvField(const QString &text)
{
    // Plain text comes back unchanged. Otherwise the whole field is put in quotes and each quote
    // inside is doubled, so a"b becomes "a""b".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Names 12 columns in the order in which Csv lists its fields; the two must be changed together.
constexpr const char *kCsvHeader =
    "trip,kind,start,end,recordings,events,duration_s,distance_m,max_speed_kmh,"
    "avg_speed_kmh,jolts,dropped_fixes\n";

// Lists inside a field are separated by ';'.
QByteArray Csv(const TripRow &r)
{
    const Trip &t = *r.trip;
    // The file names are joined with ';' first and quoted afterwards as one field, so a comma in
    // one name quotes the whole list and does not split the column.
    const QStringList fields{QString::number(r.number),
                             TypeLetter(t.kind),
                             Clock(t.Start()),
                             Clock(t.End()),
                             CsvField(RecordingNames(t).join(QLatin1Char(';'))),
                             CsvField(FileNames(t.events).join(QLatin1Char(';'))),
                             Number(double(t.DurationMs()) / 1000, 3),
                             Number(r.figures.distanceM, 1),
                             Number(r.figures.maxSpeedKmh, 2),
                             Number(r.figures.avgSpeedKmh, 2),
                             QString::number(r.jolts),
                             QString::number(r.figures.droppedFixes)};
    return (fields.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8();
}

} // namespace

// Measures every trip before printing: the text grows in memory and goes out in one piece,
// followed by the problems. Wrong options are refused before the folder is searched.
int cmdTrips(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("trips"), {QStringLiteral("trips DIR [--gap SECONDS] [--format json|csv]")},
        QStringLiteral("Groups the recordings below DIR into trips: recordings of one kind, each "
                       "starting no more than the gap after the one before it ended (the "
                       "recorder's clock from the names, the duration from the file). One line "
                       "a trip with its figures from the data track; the times are the "
                       "recorder's clock."));
    line.AddValue(QStringLiteral("gap"), QStringLiteral("SECONDS"),
                  QStringLiteral("The longest pause inside a trip (default %1).")
                      .arg(CTripCatalogue::kDefaultGapSeconds));
    line.AddValue(
        QStringLiteral("format"), QStringLiteral("FORMAT"),
        QStringLiteral("json (default: JSON Lines) or csv (with a header; lists separated by ';')."));
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    const QString format =
        line.IsSet(QStringLiteral("format")) ? line.Value(QStringLiteral("format")) : QStringLiteral("json");
    if (format != QLatin1String("json") && format != QLatin1String("csv"))
        return line.UsageError(QStringLiteral("no format \"%1\"").arg(format));
    // Stays at the default unless --gap is given and ReadGap accepts its value.
    int gap = CTripCatalogue::kDefaultGapSeconds;
    if (line.IsSet(QStringLiteral("gap")) && !ReadGap(line.Value(QStringLiteral("gap")), gap))
        return line.UsageError(QStringLiteral("--gap takes whole seconds, 0 or more"));
    if (line.Positional().size() != 1)
        return line.UsageError(QStringLiteral("one DIR"));

    // Has to outlive the rows below, which point at its trips.
    CTripCatalogue catalogue;
    QString error;
    if (!FindTrips(line.Positional().front(), gap, catalogue, error))
        return fail(QStringLiteral("trips: ") + error);
    QStringList problems;
    // The CSV header is put in once, ahead of the loop; JSON Lines has none and starts empty.
    QByteArray text = format == QLatin1String("csv") ? QByteArray(kCsvHeader) : QByteArray();
    for (int i = 0; i < catalogue.Trips().size(); ++i) {
        // Numbers start at 1 in catalogue order. track --trip finds its trips through FindTrips
        // too and subtracts the 1 again, so both must count alike.
        TripRow row{i + 1, &catalogue.Trips().at(i), {}, 0};
        // Figures returns only the figures; the jolts and problems of the measurement leave
        // through the captured variables. The callback must therefore run before the row is
        // formatted, and jolts stays 0 if it is not called.
        row.figures = catalogue.Figures(i, [&](const Trip &t) {
            const exporting::TripMeasurement m = exporting::MeasureTrip(t);
            row.jolts = m.jolts;
            problems << m.problems;
            return m.figures;
        });
        text += format == QLatin1String("csv") ? Csv(row) : Json(row);
    }
    // Printed even when some trips had problems; the status of 1 then tells that the figures may
    // be incomplete.
    out(text);
    for (const QString &problem : std::as_const(problems))
        err(QStringLiteral("trips: ") + problem);
    return problems.isEmpty() ? 0 : 1;
}

} // namespace cli
