/*
 * Exports the track of one recording as GPX, KML, JSON and CSV and checks that the formats carry
 * the expected points, times and speeds. The recording is made once for the whole suite, with a
 * fixed start time and pulse readings, and its path is shared through static members. Tests only
 * read it, so their order does not matter. Most go through Run, which adds options to a track call
 * on that file and returns its stdout.
 */
#include "SampleFiles.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using testsupport::RunCli;

namespace
{

class CliTrack : public ::testing::Test
{
protected:
    // Runs once before the first test. TZ has to be set before the sample is made, because --start
    // is compared with UTC times later on.
    static void SetUpTestSuite()
    {
        qputenv("TZ", "UTC");
        s_dir = new QTemporaryDir;
        s_file = testsupport::MakeSampleFiles({s_dir->path(), "--seconds", "5", "--size", "160x120",
                                               "--layout", "single", "--audio", "none", "--pulse", "--start",
                                               "2023-07-14 08:30:00"})
                     .value(0);
        ASSERT_FALSE(s_file.isEmpty());
    }
    // Deleting the object removes the folder with the sample in it.
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    // Records a bad status but still returns the output, so the caller's own checks run as well.
    static QByteArray Run(const QStringList &extra)
    {
        const auto r = RunCli(QStringList{"track", s_file} + extra);
        EXPECT_EQ(r.status, 0) << r.err.constData();
        return r.out;
    }

    static QTemporaryDir *s_dir;
    static QString s_file;
};
QTemporaryDir *CliTrack::s_dir = nullptr;
QString CliTrack::s_file;

// Speed is in m/s as in the GPX text. It stays 0, and time stays empty, when a point has no such
// element.
struct Point {
    double lat = 0, lon = 0, speed = 0;
    QString time;
};

// Reads the track points of a GPX 1.1 document; fails the test when it is
// not well formed or not GPX 1.1.
std::vector<Point> ReadGpx(const QByteArray &gpx)
{
    std::vector<Point> points;
    QXmlStreamReader x(gpx);
    const QString ns = "http://www.topografix.com/GPX/1/1";
    // atEnd is also true after a parse error, so malformed text ends the loop and is reported by
    // the hasError check below.
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (x.name() == u"gpx") {
            EXPECT_EQ(x.namespaceUri(), ns);
            EXPECT_EQ(x.attributes().value("version"), u"1.1");
        } else if (x.name() == u"trkpt") {
            EXPECT_EQ(x.namespaceUri(), ns);
            points.push_back(
                {x.attributes().value("lat").toDouble(), x.attributes().value("lon").toDouble(), 0, {}});
        } else if (x.name() == u"time" && !points.empty()) {
            points.back().time = x.readElementText();
        } else if (x.name() == u"speed" && !points.empty()) {
            points.back().speed = x.readElementText().toDouble();
        }
    }
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return points;
}

TEST_F(CliTrack, GpxHasOnePointPerFixInDegreesWithUtcTimesAndSpeeds)
{
    const auto points = ReadGpx(Run({"--format", "gpx"}));
    ASSERT_EQ(points.size(), 5u);
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].lat, 37.398, 0.01);
        EXPECT_NEAR(points[i].lon, -122.136, 0.01);
        // One digit for the seconds is enough, as i runs from 0 to 4.
        EXPECT_EQ(points[i].time, QStringLiteral("2023-07-14T08:30:0%1Z").arg(i));
        EXPECT_GT(points[i].speed, 5.0); // m/s: the built-in drive starts at 10 m/s
        EXPECT_LT(points[i].speed, 25.0);
    }
}

TEST_F(CliTrack, PulseReadingsReplaceTheGpsSpeeds)
{
    const auto gps = ReadGpx(Run({"--format", "gpx"}));
    // Both runs read the same file, which holds pulse readings either way; the switch only chooses
    // the source of the speed. The readings are 2 % higher: 10 m/s becomes 10.2, far outside the
    // tolerance of 0.01, so an ignored switch would be noticed.
    const auto pulse = ReadGpx(Run({"--format", "gpx", "--pulse"}));
    ASSERT_EQ(gps.size(), pulse.size());
    for (size_t i = 0; i < gps.size(); ++i)
        EXPECT_NEAR(pulse[i].speed, gps[i].speed * 1.02, 0.01);
}

TEST_F(CliTrack, KmlTrackHasMatchingTimesCoordinatesAndSpeeds)
{
    const QByteArray kml = Run({"--format", "kml"});
    QXmlStreamReader x(kml);
    QStringList when, coords, speeds;
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        // name() leaves out the namespace prefix, so elements from an extension namespace are
        // matched by their local name too.
        if (x.name() == u"kml")
            EXPECT_EQ(x.namespaceUri(), u"http://www.opengis.net/kml/2.2");
        else if (x.name() == u"when")
            when << x.readElementText();
        else if (x.name() == u"coord")
            coords << x.readElementText();
        else if (x.name() == u"value")
            speeds << x.readElementText();
    }
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
    ASSERT_EQ(when.size(), 5);
    ASSERT_EQ(coords.size(), 5);
    ASSERT_EQ(speeds.size(), 5);
    EXPECT_EQ(when[0], "2023-07-14T08:30:00Z");
    const QStringList c = coords[0].split(' ');
    // Three parts: longitude, latitude and one more value.
    ASSERT_EQ(c.size(), 3);
    EXPECT_NEAR(c[0].toDouble(), -122.136, 0.01); // longitude first
    EXPECT_NEAR(c[1].toDouble(), 37.398, 0.01);
    // Tells the units apart: the drive starts at 10 m/s, which is 36 km/h, while a value left in
    // m/s would stay below 20.
    EXPECT_GT(speeds[0].toDouble(), 20.0); // km/h
}

TEST_F(CliTrack, JsonAndCsvHoldEveryKindOfReading)
{
    const QJsonObject o = QJsonDocument::fromJson(Run({"--pulse"})).object();
    // 50 g-sensor lines, 5 GPS sentences and 5 pulse lines. The speeds array has 6 entries all the
    // same, since the reading at the end of the file is not among the counted lines.
    EXPECT_EQ(o["lines"].toInt(), 50 + 5 + 5);
    EXPECT_EQ(o["gsensor"].toArray().size(), 50);
    EXPECT_EQ(o["fixes"].toArray().size(), 5);
    const QJsonArray speeds = o["speeds"].toArray();
    ASSERT_EQ(speeds.size(), 6);
    EXPECT_EQ(speeds.last()["tag"].toInt(), 5000); // the final reading at the duration
    // The pothole at 5.5 s lies beyond this 5-s file; the first samples are quiet.
    EXPECT_EQ(o["gsensor"].toArray()[3].toObject()["tag"].toInt(), 300);

    const QList<QByteArray> rows = Run({"--format", "csv"}).split('\n');
    EXPECT_EQ(rows[0], "kind,tag_ms,time_utc,lat,lon,speed_kmh,course,x,y,z,valid");
    int g = 0, fixes = 0, readings = 0;
    for (const QByteArray &row : rows.mid(1)) {
        if (row.isEmpty())
            continue;
        // Eleven columns need ten commas in every row, whatever the kind; columns that do not
        // apply are left empty rather than dropped.
        EXPECT_EQ(row.count(','), 10) << row.constData();
        // startsWith gives true or false, which adds 1 or 0.
        g += row.startsWith("gsensor,");
        fixes += row.startsWith("fix,");
        readings += row.startsWith("speed,");
    }
    EXPECT_EQ(g, 50);
    EXPECT_EQ(fixes, 5);
    EXPECT_EQ(readings, 6);
}

// Several files: one JSON object a line, each naming its file and equal to
// what the file alone gives; a file that cannot be read is one line on
// stderr and the others still come.
TEST_F(CliTrack, SeveralFilesGiveOneLineEach)
{
    const QByteArray alone = Run({});
    const QString missing = s_dir->filePath("missing.MP4");
    // The missing file stands in the middle to show that the run goes on after it, and the good
    // file is given twice to show that repeats are not merged. One failure is enough for status 1.
    const auto r = RunCli({"track", s_file, missing, s_file});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "track: " + missing.toUtf8() + " does not exist\n");
    const QList<QByteArray> lines = r.out.split('\n');
    ASSERT_EQ(lines.size(), 3) << r.out.constData(); // two lines and the end
    EXPECT_TRUE(lines[2].isEmpty());
    // Output for a single file has no "file" entry, so it is added before comparing. Objects are
    // compared by content, not by the order of their keys.
    QJsonObject expected = QJsonDocument::fromJson(alone).object();
    expected.insert("file", s_file);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(QJsonDocument::fromJson(lines[i]).object(), expected) << i;
}

TEST_F(CliTrack, BadArgumentsFail)
{
    // The last case is two files with CSV, a combination that is refused although each part is
    // valid alone.
    for (const QStringList &args :
         {QStringList{"track"}, QStringList{"track", s_file, "--format", "shp"},
          QStringList{"track", s_file, "--bogus"}, QStringList{"track", s_file, s_file, "--format", "csv"}}) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.count('\n'), 1);
    }
}

} // namespace
