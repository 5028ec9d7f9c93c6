// dashplay-cli export: what it prints and writes, the clip's data track as
// `track` reads it, and its refusals.

#include "SampleFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::RunCli;

namespace
{

// Runs dashplay-cli on sample recordings made afresh in a temporary folder and holds its exit
// status, stdout, stderr and written files against what is expected. Clips are judged through the
// program's own `track` and `info` commands, so an original and its clip pass through the same
// reader before their fixes are compared. Status 0 stands for a finished export, 1 for a refused
// one and 2 for wrong arguments. Each test asserts how many sample files it got before it indexes
// them.
QJsonArray Fixes(const QString &file)
{
    const auto r = RunCli({"track", file});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    // Output that is not JSON, or has no "fixes", gives an empty array here and no crash, so
    // callers check a size before they rely on the contents.
    return QJsonDocument::fromJson(r.out).object().value("fixes").toArray();
}

TEST(CliExport, WritesTheClipsOfBothCamerasWhoseTrackHoldsTheRangesFixes)
{
    QTemporaryDir dir;
    const QStringList files = testsupport::MakeSampleFiles({dir.filePath("card"), "--seconds", "8"});
    ASSERT_EQ(files.size(), 2);
    const QString out = dir.filePath("out");
    // Only the front file is named; the export has to find the rear one by itself. The start of
    // 2.5 s falls between key frames, so the clip begins earlier, at 2.0 s.
    const auto r = RunCli({"export", files[0], "--from", "2.5", "--to", "6", out});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.err, "export: the clip starts at the key frame at 2.0 s, before 2.5 s\n");
    // The name carries the start the clip really has, 2.0, and not the 2.5 that was asked for.
    const QString front = QDir(out).filePath(QFileInfo(files[0]).completeBaseName() + "_2.0-6.0s.MP4");
    const QString rear = QDir(out).filePath(QFileInfo(files[1]).completeBaseName() + "_2.0-6.0s.MP4");
    EXPECT_EQ(r.out, (front + "\n" + rear + "\n").toUtf8());

    // The original's fixes of 2.0 s to 6.0 s, their media times moved by 2 s.
    QJsonArray expected;
    for (const QJsonValue &v : Fixes(files[0])) {
        QJsonObject fix = v.toObject();
        const int tag = fix.value("tag").toInt();
        // The range is half open: a tag of 2000 becomes 0 and one of 5000 becomes 3000, while a
        // fix at 6000 is already outside. A fix without a tag reads as 0 and drops out too.
        if (tag >= 2000 && tag < 6000) {
            fix.insert("tag", tag - 2000);
            expected.append(fix);
        }
    }
    ASSERT_EQ(expected.size(), 4);
    EXPECT_EQ(Fixes(front), expected);
    // The rear clip is held against the front recording's fixes, so both clips must carry the same
    // track.
    EXPECT_EQ(Fixes(rear), expected);
}

// The range runs past the recording's end into the next one of its trip.
TEST(CliExport, ARangePastTheEndRunsIntoTheNextRecording)
{
    QTemporaryDir dir;
    const QStringList files = testsupport::MakeSampleFiles(
        {dir.filePath("card"), "--seconds", "15", "--files", "2", "--size", "160x120", "--layout", "single"});
    ASSERT_EQ(files.size(), 2);
    const QString out = dir.filePath("out");
    const auto r = RunCli({"export", files[0], "--from", "10", "--to", "20", out});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QString clip = QDir(out).filePath(QFileInfo(files[0]).completeBaseName() + "_10.0-20.0s.MP4");
    EXPECT_EQ(r.out, (clip + "\n").toUtf8());
    const auto info = RunCli({"info", clip});
    // 5 s come from the first recording (10 to 15) and 5 s from the second, with 40 ms allowed
    // either way. A failed `info` reads as 0 and fails here.
    EXPECT_NEAR(QJsonDocument::fromJson(info.out).object().value("duration_ms").toDouble(), 10000, 40);
    // The last fixes are the next recording's first five seconds'.
    const QJsonArray fixes = Fixes(clip), next = Fixes(files[1]);
    ASSERT_GE(fixes.size(), 10);
    EXPECT_EQ(fixes.last().toObject().value("time"), next[4].toObject().value("time"));
    // The second recording's fixes follow the 5 s taken from the first, so a tag of 4000 there has
    // to read 9000 in the clip.
    EXPECT_EQ(fixes.last().toObject().value("tag").toInt(), next[4].toObject().value("tag").toInt() + 5000);
}

TEST(CliExport, ThePackageChecksOutWithSha256sum)
{
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data"))); // the package's signing key
    const QStringList files =
        testsupport::MakeSampleFiles({dir.filePath("card"), "--seconds", "4", "--layout", "dual"});
    ASSERT_EQ(files.size(), 1);
    const auto r = RunCli({"export", files[0], "--from", "1", "--to", "3", dir.filePath("out"), "--package"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QString package = QString::fromUtf8(r.out.trimmed());
    EXPECT_TRUE(QFileInfo(package).isDir()) << r.out.constData();
    EXPECT_EQ(r.err, ""); // 1.0 s is a key frame, and no address was asked for
    // The sums are checked from inside the package because its names are relative to it. The path
    // goes in as $1, with "sh" filling $0, so the shell never parses its characters.
    const auto check =
        testsupport::Run("/bin/sh", {"-c", "cd \"$1\" && sha256sum -c SHA256SUMS", "sh", package});
    EXPECT_EQ(check.status, 0) << check.out.constData() << check.err.constData();
    // The originals' list lies in the package but names files of the card, so this check runs in
    // the recording's folder. Comparing the whole output also proves that the list holds that one
    // file and no other.
    const auto originals =
        testsupport::Run("/bin/sh", {"-c", "cd \"$1\" && sha256sum -c \"$2/ORIGINALS.sha256\"", "sh",
                                     QFileInfo(files[0]).path(), package});
    EXPECT_EQ(originals.out, (QFileInfo(files[0]).fileName() + ": OK\n").toUtf8())
        << originals.err.constData();
}

TEST(CliExport, ARecordingCutShortIsPointedToRepair)
{
    QTemporaryDir dir;
    const QStringList files = testsupport::MakeSampleFiles(
        {dir.filePath("card"), "--seconds", "3", "--layout", "single", "--cut-at", "1.5"});
    ASSERT_EQ(files.size(), 1);
    // The range ends at 1 s, before the cut at 1.5 s, so the refusal is about the damaged file and
    // not about a range it cannot fill.
    const auto r = RunCli({"export", files[0], "--from", "0", "--to", "1", dir.filePath("out")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("`dashplay-cli repair " + files[0].toUtf8() + " OUT`")) << r.err.constData();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out")));
}

TEST(CliExport, RefusesWhatItCannotDoAndWritesNothing)
{
    QTemporaryDir dir;
    const QStringList files =
        testsupport::MakeSampleFiles({dir.filePath("card"), "--seconds", "3", "--layout", "single"});
    ASSERT_EQ(files.size(), 1);
    const QString out = dir.filePath("out");
    // This export has to succeed first: it makes the clip that the "already exists" case below
    // runs into.
    ASSERT_EQ(RunCli({"export", files[0], "--from", "0", "--to", "2", out}).status, 0);
    const QStringList before = QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const struct {
        QStringList args;
        int status;
        const char *message;
    } cases[] = {
        {{"export", files[0], "--from", "1", out},
         2,
         "export: --from and --to are needed (usage: dashplay-cli export"},
        {{"export", files[0], "--from", "x", "--to", "2", out}, 2, "take seconds"},
        {{"export", files[0], "--from", "2", "--to", "1", out}, 1, "must run forward"},
        {{"export", files[0], "--from", "0", "--to", "2", out}, 1, "already exists"},
        {{"export", dir.filePath("card"), "--from", "0", "--to", "2", out}, 1, "is a folder"},
        {{"export", files[0], "--from", "0", "--to", "2", files[0]}, 1, "is no folder"},
    };
    for (const auto &c : cases) {
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.constData();
        EXPECT_EQ(r.out, "");
    }
    // Hidden names are listed as well, so a staging folder left behind by a refused export would
    // show up here.
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

} // namespace
