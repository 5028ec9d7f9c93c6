// dashplay-cli trips and track --trip on a card of sample recordings: two
// drives split by a 90-minute pause, an event recording inside the first.
#include "SampleFiles.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using testsupport::RunCli;

namespace
{

// The fixture keeps one card for the whole suite. It is built once, and the tests only read it, so
// their order does not matter. A test that changed the card would disturb the others.
class CliTrips : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString card = s_dir->filePath(QStringLiteral("RECORD"));
        QDir().mkpath(card);
        // The ASSERT inside makes this lambda return void. A failed make is recorded and leaves
        // only the lambda, not the set-up function.
        const auto make = [&card](const char *start, const char *files, const char *kind) {
            const QStringList written =
                testsupport::MakeSampleFiles({card, "--seconds", "5", "--files", files, "--size", "160x120",
                                              "--audio", "none", "--kind", kind, "--start", start});
            ASSERT_FALSE(written.isEmpty());
        };
        // Three recordings of 5 s each follow one another, starting at 06:45:54, 06:45:59 and
        // 06:46:04, so this drive ends at 06:46:09.
        make("2025-02-22 06:45:54", "3", "normal");
        // The event runs from 06:46:00 to 06:46:05, wholly within the first drive.
        make("2025-02-22 06:46:00", "1", "event");
        make("2025-02-22 08:21:09", "2", "normal"); // 90 minutes after the first drive ended
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir object also removes the card from the disk. The null pointer
        // lets the suite be set up again in the same process.
        delete s_dir;
        s_dir = nullptr;
    }
    static QString Card() { return s_dir->filePath(QStringLiteral("RECORD")); }
    static QString File(const char *name) { return Card() + QLatin1Char('/') + QLatin1String(name); }

    // Runs trips on the card and parses its output as one JSON object per line. The checks are
    // EXPECTs because ASSERT cannot be used in a function that returns a value, so callers must
    // check the list's size before they index it.
    static QList<QJsonObject> Trips(const QStringList &extra = {})
    {
        const auto r = RunCli(QStringList{"trips", Card()} + extra);
        EXPECT_EQ(r.status, 0) << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        QList<QJsonObject> trips;
        // The newline that ends the output leaves an empty last piece, which must not count as a
        // trip. A line that is not JSON would still add an empty object and so show up in the
        // size.
        for (const QByteArray &line : r.out.split('\n'))
            if (!line.isEmpty())
                trips << QJsonDocument::fromJson(line).object();
        return trips;
    }

    static QTemporaryDir *s_dir;
};
QTemporaryDir *CliTrips::s_dir = nullptr;

// A missing key or a value that is not an array gives an empty list.
QStringList Strings(const QJsonValue &array)
{
    QStringList out;
    for (const QJsonValue &v : array.toArray())
        out << v.toString();
    return out;
}

// The fixes of recordings as track prints them, one after another.
QJsonArray FixesOf(const QStringList &files)
{
    // Each recording gets its own track run and the results are joined in the order of the files,
    // which gives a reference that does not depend on how the program groups trips.
    QJsonArray fixes;
    for (const QString &file : files) {
        const auto r = RunCli({"track", file});
        EXPECT_EQ(r.status, 0) << r.err.constData();
        for (const QJsonValue &f : QJsonDocument::fromJson(r.out).object().value("fixes").toArray())
            fixes.append(f);
    }
    return fixes;
}

// What the fixes give: the path along them on the mean earth sphere, and
// the top speed they report.
std::pair<double, double> DistanceAndTopSpeed(const QJsonArray &fixes)
{
    constexpr double r = 6371008.8, rad = std::numbers::pi / 180;
    double metres = 0, top = 0;
    for (qsizetype i = 0; i < fixes.size(); ++i) {
        const QJsonObject b = fixes[i].toObject();
        // This comes before the skip below, so that the speed of the first fix counts too.
        top = std::max(top, b.value("speed_kmh").toDouble());
        if (i == 0)
            continue;
        const QJsonObject a = fixes[i - 1].toObject();
        const double la1 = a.value("lat").toDouble() * rad, la2 = b.value("lat").toDouble() * rad;
        const double dlo = (b.value("lon").toDouble() - a.value("lon").toDouble()) * rad;
        // The spherical law of cosines, not the program's formula.
        metres += r * std::acos(std::min(1.0, std::sin(la1) * std::sin(la2) +
                                                  std::cos(la1) * std::cos(la2) * std::cos(dlo)));
    }
    return {metres, top};
}

} // namespace

// Trips come in order of their start, so the event is trip 2 and the second drive trip 3. The
// event appears twice: as a trip of its own and in the events of the drive around it.
TEST_F(CliTrips, TwoDrivesAndTheEventInsideTheFirst)
{
    const QList<QJsonObject> trips = Trips();
    ASSERT_EQ(trips.size(), 3);
    const QJsonObject &first = trips[0], &event = trips[1], &second = trips[2];
    EXPECT_EQ(first.value("trip").toInt(), 1);
    EXPECT_EQ(first.value("kind").toString(), "N");
    EXPECT_EQ(Strings(first.value("recordings")),
              (QStringList{"20250222_064554_NF.MP4", "20250222_064559_NF.MP4", "20250222_064604_NF.MP4"}));
    EXPECT_EQ(Strings(first.value("events")), QStringList{"20250222_064600_EF.MP4"});
    EXPECT_EQ(first.value("start").toString(), "2025-02-22T06:45:54");
    EXPECT_EQ(first.value("end").toString(), "2025-02-22T06:46:09");
    EXPECT_NEAR(first.value("duration_s").toDouble(), 15, 1.5);
    EXPECT_EQ(event.value("kind").toString(), "E");
    EXPECT_EQ(Strings(event.value("recordings")), QStringList{"20250222_064600_EF.MP4"});
    EXPECT_EQ(Strings(second.value("recordings")),
              (QStringList{"20250222_082109_NF.MP4", "20250222_082114_NF.MP4"}));
    EXPECT_NEAR(second.value("duration_s").toDouble(), 10, 1.5);
    EXPECT_TRUE(Strings(second.value("events")).isEmpty());

    // Pairs each drive with the full paths of its recordings, since track takes paths while trips
    // prints bare names. The reference member stays valid because the list of trips outlives the
    // table.
    const struct {
        const QJsonObject &trip;
        QStringList files;
    } measured[] = {
        {first,
         {File("20250222_064554_NF.MP4"), File("20250222_064559_NF.MP4"), File("20250222_064604_NF.MP4")}},
        {second, {File("20250222_082109_NF.MP4"), File("20250222_082114_NF.MP4")}},
    };
    for (const auto &m : measured) {
        const auto [metres, top] = DistanceAndTopSpeed(FixesOf(m.files));
        // Makes sure that the samples really move. The tolerance below is relative: 2% of 50 m is
        // 1 m.
        ASSERT_GT(metres, 50);
        EXPECT_NEAR(m.trip.value("distance_m").toDouble(), metres, metres * 0.02);
        EXPECT_NEAR(m.trip.value("max_speed_kmh").toDouble(), top, 1);
        EXPECT_GT(m.trip.value("avg_speed_kmh").toDouble(), 0);
        EXPECT_EQ(m.trip.value("dropped_fixes").toInt(), 0);
        // The jolts only have to be a number; the value is left open.
        EXPECT_TRUE(m.trip.value("jolts").isDouble());
    }
}

TEST_F(CliTrips, GapSettingAndCsv)
{
    // A gap longer than the pause makes the two drives one.
    const QList<QJsonObject> joined = Trips({"--gap", "6000"});
    // The pause from 06:46:09 to 08:21:09 is 5700 s, less than the 6000 given here. The event
    // remains a trip of its own, so two trips are left.
    ASSERT_EQ(joined.size(), 2);
    EXPECT_EQ(Strings(joined[0].value("recordings")).size(), 5);
    // The duration includes the pause: 5700 + 15 + 10 = 5725 s, from 06:45:54 to 08:21:19.
    EXPECT_NEAR(joined[0].value("duration_s").toDouble(), 95 * 60 + 15 + 10, 1.5);

    const auto csv = RunCli({"trips", Card(), "--format", "csv"});
    ASSERT_EQ(csv.status, 0) << csv.err.constData();
    const QList<QByteArray> lines = csv.out.trimmed().split('\n');
    // One header and three trips. Without the trimming above, the final newline would add an empty
    // fifth line.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "trip,kind,start,end,recordings,events,duration_s,distance_m,max_speed_kmh,"
                        "avg_speed_kmh,jolts,dropped_fixes");
    // Names within one field are joined by semicolons, so commas only separate fields. The
    // comparison stops after the duration, before the measured columns.
    EXPECT_TRUE(
        lines[1].startsWith("1,N,2025-02-22T06:45:54,2025-02-22T06:46:09,20250222_064554_NF.MP4;"
                            "20250222_064559_NF.MP4;20250222_064604_NF.MP4,20250222_064600_EF.MP4,15.000,"))
        << lines[1].constData();
}

TEST_F(CliTrips, TrackOfATripRunsOnTheTripsClock)
{
    const auto r = RunCli({"track", "--trip", "3", Card()});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QJsonObject trip = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(trip.value("duration_ms").toDouble(), 10000);
    const QJsonArray fixes = trip.value("fixes").toArray();
    const QJsonArray parts = FixesOf({File("20250222_082109_NF.MP4"), File("20250222_082114_NF.MP4")});
    ASSERT_EQ(fixes.size(), parts.size());
    // The number of fixes in the first recording marks where the second one begins in the joined
    // list.
    const qsizetype firstOfSecond = FixesOf({File("20250222_082109_NF.MP4")}).size();
    for (qsizetype i = 0; i < fixes.size(); ++i) {
        // Tags count milliseconds, and the second recording starts 5 s into the trip. A fix tagged
        // 1000 in its own file must therefore read 6000 here.
        const int offset = i < firstOfSecond ? 0 : 5000;
        EXPECT_EQ(fixes[i].toObject().value("tag").toInt(), parts[i].toObject().value("tag").toInt() + offset)
            << i;
        EXPECT_EQ(fixes[i].toObject().value("lat"), parts[i].toObject().value("lat")) << i;
    }
    const auto gpx = RunCli({"track", "--trip", "1", Card(), "--format", "gpx"});
    EXPECT_EQ(gpx.status, 0);
    EXPECT_TRUE(gpx.out.contains("<name>trip 1</name>"));
}

TEST_F(CliTrips, WrongCallsAndMissingThings)
{
    // Status 2 stands for a call that is wrong in itself, status 1 for a well-formed call whose
    // folder or trip does not exist. Hence --trip 0 gives 2 but --trip 9 gives 1.
    const struct {
        QStringList args;
        int status;
        const char *says;
    } cases[] = {
        {{"trips"}, 2, "trips: one DIR"},
        {{"trips", Card(), "--gap", "soon"}, 2, "--gap"},
        {{"trips", Card(), "--format", "gpx"}, 2, "no format"},
        {{"trips", Card() + "/none"}, 1, "trips: not a folder"},
        {{"track", "--trip", "0", Card()}, 2, "--trip takes a trip number"},
        {{"track", "--trip", "9", Card()}, 1, "track: no trip 9"},
        {{"track", "--trip", "1", Card(), Card()}, 2, "one DIR"},
        {{"track", File("20250222_064554_NF.MP4"), "--gap", "5"}, 2, "--gap only with --trip"},
    };
    for (const auto &c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
        // No row expects status 0, so stdout must be empty for each of them.
        EXPECT_TRUE(r.out.isEmpty() || c.status == 0);
    }
}
