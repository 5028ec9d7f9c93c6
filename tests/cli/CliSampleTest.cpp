/*
 * Makes sample recordings with make-sample and checks their names, contents and error handling.
 * Most tests follow one path: run the tool into a fresh subfolder, take the file paths it prints,
 * pass them to the track command and compare the resulting JSON. The fixture provides the
 * temporary folder and sets the time zone to UTC, without which the names and times expected here
 * would not match.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::RunCli;

namespace
{

class CliSample : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("TZ", "UTC"); // the recorder's clock and UTC agree
        ASSERT_TRUE(m_dir.isValid());
    }
    // Only forms the path; creating the folder is left to make-sample.
    QString Dir(const QString &name) const { return m_dir.path() + "/" + name; }
    // Keeps the printed order and drops the folders. The empty part after the final newline is
    // skipped.
    QStringList Names(const QByteArray &out) const
    {
        QStringList names;
        for (const QString &line : QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts))
            names << QFileInfo(line).fileName();
        return names;
    }
    // A function that returns a value cannot use ASSERT, so a failed run is recorded and the
    // caller gets whatever could be parsed, down to an empty object whose arrays have size 0.
    QJsonObject Track(const QString &file, const QStringList &extra = {})
    {
        const auto r = RunCli(QStringList{"track", file} + extra);
        EXPECT_EQ(r.status, 0) << r.err.constData();
        return QJsonDocument::fromJson(r.out).object();
    }
    QTemporaryDir m_dir;
};

TEST_F(CliSample, NamesCarryTheClockKindAndChannel)
{
    // Without --layout, front and rear go into separate files (F and R), while dual and single
    // write one F file. The second file of a run starts 2 s after the first: 06:45:54, then
    // 06:45:56.
    const struct {
        QStringList options;
        QStringList names;
    } cases[] = {
        {{"--kind", "event", "--files", "2"},
         {"20250222_064554_EF.MP4", "20250222_064554_ER.MP4", "20250222_064556_EF.MP4",
          "20250222_064556_ER.MP4"}},
        {{"--kind", "parking", "--layout", "dual"}, {"20250222_064554_PF.MP4"}},
        {{"--layout", "single", "--files", "2"}, {"20250222_064554_NF.MP4", "20250222_064556_NF.MP4"}},
    };
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QString dir = Dir(QString::number(k++));
        const auto r = RunCli(QStringList{"make-sample", dir, "--seconds", "2", "--size", "160x120",
                                          "--audio", "none", "--start", "2025-02-22 06:45:54"} +
                              c.options);
        ASSERT_EQ(r.status, 0) << r.err.constData();
        EXPECT_EQ(Names(r.out), c.names);
        QStringList sorted = c.names;
        sorted.sort();
        // Comparing the whole folder also catches files that were written but not printed.
        EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name), sorted);
    }
}

TEST_F(CliSample, ConsecutiveFilesContinueTheClockAndTheDrive)
{
    const auto r = RunCli({"make-sample", Dir("run"), "--seconds", "3", "--files", "2", "--size", "160x120",
                           "--layout", "single", "--audio", "none", "--start", "2024-03-02 10:00:00"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QStringList files = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
    // Must hold before files[0] and files[1] are used.
    ASSERT_EQ(files.size(), 2);
    const QJsonArray first = Track(files[0])["fixes"].toArray();
    const QJsonArray second = Track(files[1])["fixes"].toArray();
    ASSERT_EQ(first.size(), 3);
    ASSERT_EQ(second.size(), 3);
    EXPECT_EQ(first[0]["time"].toString(), "2024-03-02T10:00:00Z");
    // Three seconds after the first file's start, which is the length of one file.
    EXPECT_EQ(second[0]["time"].toString(), "2024-03-02T10:00:03Z");
    // The second file starts where the drive of the first one left off.
    EXPECT_NE(second[0]["lat"].toDouble(), first[0]["lat"].toDouble());
}

TEST_F(CliSample, RouteFromGpxIsResampledToOneFixASecond)
{
    const auto r =
        RunCli({"make-sample", Dir("route"), "--seconds", "6", "--size", "160x120", "--layout", "single",
                "--audio", "none", "--route", testsupport::DataPath("routes/harbour-loop.gpx")});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QString file = QString::fromUtf8(r.out).trimmed();
    EXPECT_EQ(QFileInfo(file).fileName(), "20240301_230000_NF.MP4"); // the drive's own start
    const QJsonArray fixes = Track(file)["fixes"].toArray();
    ASSERT_EQ(fixes.size(), 6);
    for (int i = 0; i < 6; ++i) {
        // The expected position moves 0.0001 degrees south and east per second. That is about 11.1
        // m south and 9.2 m east at this latitude, or 14.45 m, which gives the 52 km/h and a
        // course near 140 degrees.
        const QJsonObject f = fixes[i].toObject();
        // The fix keeps NMEA minutes in 32-bit floats: about 1e-5 degrees.
        EXPECT_NEAR(f["lat"].toDouble(), -33.861 - 0.0001 * i, 2e-5) << i; // south stays negative
        EXPECT_NEAR(f["lon"].toDouble(), 151.21 + 0.0001 * i, 2e-5) << i;
        // No speeds in the GPX: 28.9 m every 2 s, heading south-east.
        EXPECT_NEAR(f["speed_kmh"].toDouble(), 52.0, 1.0) << i;
        EXPECT_NEAR(f["course"].toDouble(), 140.0, 3.0) << i;
    }
}

TEST_F(CliSample, NoGpsWritesSentencesWithoutAFix)
{
    const auto r = RunCli({"make-sample", Dir("nogps"), "--seconds", "2", "--size", "160x120", "--layout",
                           "single", "--no-gps"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QJsonObject t = Track(QString::fromUtf8(r.out).trimmed());
    // The count is the same as with GPS: 20 g-sensor lines and 2 sentences. The sentences are
    // there but yield no fix.
    EXPECT_EQ(t["lines"].toInt(), 22);
    EXPECT_TRUE(t["fixes"].toArray().isEmpty());
    EXPECT_EQ(t["gsensor"].toArray().size(), 20);
}

TEST_F(CliSample, BadOptionsFailWithOneLine)
{
    // The first two name no folder and the last names two. --fps lacks its value, and 321 is an
    // odd width.
    const QStringList bad[] = {
        {},
        {"--size", "320x240"},
        {Dir("x"), "--size", "321x240"},
        {Dir("x"), "--size", "huge"},
        {Dir("x"), "--seconds", "0"},
        {Dir("x"), "--layout", "triple"},
        {Dir("x"), "--audio", "mp3"},
        {Dir("x"), "--kind", "crash"},
        {Dir("x"), "--start", "yesterday"},
        {Dir("x"), "--fps"},
        {Dir("x"), "--frobnicate"},
        {Dir("x"), Dir("y")},
    };
    for (const QStringList &args : bad) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const auto r = RunCli(QStringList{"make-sample"} + args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_TRUE(r.err.startsWith("make-sample: "));
    }
    // A route file that cannot be read is a failure at run time, not a usage error, so the status
    // is 1. The output folder may have been created by then, but it must hold no files.
    const auto r = RunCli({"make-sample", Dir("r"), "--route", Dir("missing.gpx")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.count('\n'), 1);
    EXPECT_FALSE(QFileInfo::exists(Dir("r")) && !QDir(Dir("r")).isEmpty());
}

} // namespace

namespace
{

// The toolkit's notes (here: no runtime folder for the Gui application) are
// not the tool's output.
TEST_F(CliSample, PrintsOnlyItsOwnOutput)
{
    // Saved and put back straight after the run, before any check, so that later tests see the
    // variable as it was.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const auto r =
        RunCli({"make-sample", Dir("quiet"), "--seconds", "1", "--size", "64x48", "--layout", "single"});
    if (!runtime.isEmpty())
        qputenv("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.count('\n'), 1) << r.out.constData();
}

} // namespace
