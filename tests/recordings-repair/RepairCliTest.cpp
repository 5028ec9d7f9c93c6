/*
 * Runs the command-line program as a user would and checks its exit status, its output and the
 * files it leaves. Each test has make-sample write recordings first, then hands them to info or
 * repair. The expected status is 0 for success, 1 when a file cannot be used or is refused, and 2
 * for wrong arguments. In the failure tables standard output must stay empty, because the message
 * belongs on the error stream.
 */
#include "RepairTestSupport.h"

#include "PipeAndSocketFiles.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace repairtest;
using testsupport::RunCli;

namespace
{

TEST(RepairCli, MakeSampleCutsTheLastRecordingAsPowerLossLeavesIt)
{
    QTemporaryDir dir;
    const QStringList files =
        MakeSample(dir.path(), {"--seconds", "3", "--size", "160x120", "--files", "2", "--cut-at", "1.5"});
    ASSERT_EQ(files.size(), 4); // two recordings, front and rear each
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(files[i].toStdString());
        const QByteArray bytes = ReadAll(files[i]);
        const bool cut = i >= 2;
        // The index of an MP4 file is its moov box, so the presence of these four letters
        // separates the finished files, 0 and 1, from the cut ones, 2 and 3.
        EXPECT_EQ(bytes.contains("moov"), !cut);
        if (cut) {
            // The media data box still says "to the end of the file".
            const qint64 mdat = MdatOffset(bytes);
            ASSERT_GE(mdat, 0);
            // MP4 stores box sizes as big-endian 32-bit numbers at the start of the box, and a
            // size of 0 means that the box runs to the end of the file.
            EXPECT_EQ(qFromBigEndian<quint32>(bytes.constData() + mdat), 0u);
        }
    }
    // The limit itself is excluded: cutting at 2 in a recording of 2 seconds is already an
    // argument error.
    const auto bad = RunCli({"make-sample", dir.filePath("x"), "--seconds", "2", "--cut-at", "2"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err, "make-sample: --cut-at must lie inside the recording (below --seconds)\n");
}

TEST(RepairCli, InfoSaysCutShortAndRepairFindsItsReference)
{
    QTemporaryDir dir;
    // The order is front and rear of the first recording, then front and rear of the second. Only
    // the second is cut, so files 2 and 3 need files 0 and 1 as their references.
    const QStringList files = MakeSample(dir.path(), {"--seconds", "3", "--size", "160x120", "--files", "2",
                                                      "--cut-at", "2", "--layout", "separate", "--pulse"});
    ASSERT_EQ(files.size(), 4);

    const auto info = RunCli({"info", files[2]});
    EXPECT_EQ(info.status, 1);
    EXPECT_TRUE(info.out.isEmpty());
    EXPECT_EQ(info.err.count('\n'), 1);
    EXPECT_TRUE(info.err.contains("cut short")) << info.err.constData();

    // Front and rear, each from the earlier recording of its own camera.
    for (int camera = 0; camera < 2; ++camera) {
        SCOPED_TRACE(camera == 0 ? "front" : "rear");
        const QString out = dir.filePath(camera == 0 ? "front.MP4" : "rear.MP4");
        // No reference is given, so the program has to find one by itself. For the rear camera,
        // file 3 must be matched with file 1 and not with the finished front file beside it.
        const auto r = RunCli({"repair", files[2 + camera], out});
        ASSERT_EQ(r.status, 0) << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        const QStringList lines = QString::fromUtf8(r.out).split('\n', Qt::SkipEmptyParts);
        // One line names the reference, one stands for each track and one reports what was not
        // placed. The front has video, sound and data lines, so 1 + 3 + 1 = 5; the rear has no
        // sound, so 4.
        ASSERT_EQ(lines.size(), camera == 0 ? 5 : 4) << r.out.constData();
        EXPECT_EQ(lines[0],
                  "reference: " + QDir::toNativeSeparators(QFileInfo(files[camera]).absoluteFilePath()));
        static const QRegularExpression track(QStringLiteral(
            "^track (\\d) (video h264|audio aac|data lines): (\\d+) samples, (\\d+\\.\\d{3}) s$"));
        // The bounds leave out the reference line at the start and the summary at the end, so the
        // pattern sees track lines only.
        for (int i = 1; i + 1 < lines.size(); ++i) {
            const auto m = track.match(lines[i]);
            ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
            EXPECT_GT(m.captured(3).toInt(), 0);
            EXPECT_GT(m.captured(4).toDouble(), 1.0);
        }
        EXPECT_TRUE(lines.last().startsWith("not placed: 0 bytes in 0 damaged places; "))
            << lines.last().toStdString();

        const auto rebuilt = RunCli({"info", out});
        ASSERT_EQ(rebuilt.status, 0) << rebuilt.err.constData();
        const QJsonObject o = QJsonDocument::fromJson(rebuilt.out).object();
        // The cut was asked for at 2 seconds, but a sample that was not completely written is
        // lost, so the length may differ a little.
        EXPECT_NEAR(o["duration_ms"].toDouble(), 2000, 150);
        EXPECT_EQ(o["audio"].toString(), camera == 0 ? "aac" : "none");
        EXPECT_GE(o["data_lines"].toInt(), 20); // 2 s of G-sensor, RMC and pulse lines
    }
}

TEST(RepairCli, FailuresAreOneLine)
{
    QTemporaryDir dir;
    // The single cut recording has a directory to itself, so a search for a finished reference
    // finds nothing.
    const QStringList files = MakeSample(dir.filePath("alone"), {"--seconds", "2", "--size", "160x120",
                                                                 "--layout", "single", "--cut-at", "1"});
    ASSERT_EQ(files.size(), 1);
    // In the second row one cut file serves as input, output and reference. The clash with the
    // output must be reported, not that the reference is cut short, which the last row gets with a
    // free output name.
    const struct {
        QStringList args;
        int status;
        const char *contains;
    } cases[] = {
        {{"repair", files[0], dir.filePath("out.MP4")}, 1, "no finished recording of the same camera"},
        {{"repair", files[0], files[0], "--reference", files[0]}, 1, "which is never written to"},
        {{"repair", files[0]},
         2,
         "repair: FILE and OUT (usage: dashplay-cli repair FILE OUT [--reference HEALTHY] [--force])"},
        {{"repair", files[0], dir.filePath("out.MP4"), "--reference"},
         2,
         "repair: --reference needs HEALTHY"},
        {{"repair", files[0], dir.filePath("out.MP4"), "--reference", files[0]}, 1, "cut short itself"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.out.isEmpty());
        // One newline in the whole text means a single finished line, with no usage text or
        // library messages around it.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_TRUE(r.err.contains(c.contains)) << r.err.constData();
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("out.MP4")));
}

// What the user gave is never destroyed: OUT is refused when it is the cut
// file or the reference (by a link or a hard link too), a pipe or a device,
// or a file already there unless --force; a pipe named as an input blocks
// nothing. Every refusal is one line and leaves every file as it was.
TEST(RepairCli, NothingTheUserGaveIsOverwrittenOrRemoved)
{
    QTemporaryDir dir;
    // The recordings go into a subdirectory, so the listing at the end shows them as the one entry
    // "card".
    const QStringList files =
        MakeSample(dir.filePath("card"), {"--seconds", "2", "--size", "160x120", "--files", "2", "--layout",
                                          "single", "--cut-at", "1"});
    ASSERT_EQ(files.size(), 2);
    const QString finished = files[0], cut = files[1];
    const QByteArray finishedBytes = ReadAll(finished), cutBytes = ReadAll(cut);
    const auto at = [&](const char *name) { return dir.filePath(name); };
    ASSERT_TRUE(QFile::link(cut, at("link-to-cut")));
    ASSERT_TRUE(QFile::link(finished, at("link-to-reference")));
    ASSERT_EQ(::link(QFile::encodeName(cut).constData(), QFile::encodeName(at("hard-cut")).constData()), 0);
    ASSERT_TRUE(WriteAll(at("earlier.MP4"), "an earlier copy"));
    ASSERT_TRUE(testsupport::MakeFifo(at("pipe")));
    // The node can usually be made only by root; without it the device row and the check after the
    // loop are skipped.
    const bool device =
        ::mknod(QFile::encodeName(at("full")).constData(), S_IFCHR | 0600, makedev(1, 7)) == 0;

    // The first value is the output as the user typed it, the second the input it turned out to
    // be. For a link the two paths differ, which shows the user what the link led to.
    const QString same = "repair: The rebuilt copy cannot be written: %1 is the same file as %2, which is "
                         "never written to.\n";
    // Rows without --force whose output is an input still expect the same-file message, so that
    // check must win over "already exists". Rows with --force show that the option does not lift
    // the protection of inputs, pipes and devices.
    const struct {
        QStringList args;
        QString err;
    } cases[] = {
        {{"repair", cut, cut}, same.arg(cut, cut)},
        {{"repair", cut, at("link-to-cut")}, same.arg(at("link-to-cut"), cut)},
        {{"repair", cut, at("hard-cut"), "--force"}, same.arg(at("hard-cut"), cut)},
        {{"repair", cut, finished}, same.arg(finished, finished)}, // the reference it found itself
        {{"repair", cut, at("link-to-reference"), "--reference", finished, "--force"},
         same.arg(at("link-to-reference"), finished)},
        {{"repair", cut, at("earlier.MP4")},
         "repair: " + at("earlier.MP4") + " already exists; give --force to replace it\n"},
        {{"repair", cut, at("pipe"), "--force"},
         "repair: The rebuilt copy cannot be written: " + at("pipe") +
             " is a named pipe; the output must be a new name or a file.\n"},
        {{"repair", cut, at("full"), "--force"},
         "repair: The rebuilt copy cannot be written: " + at("full") +
             " is a character device; the output must be a new name or a file.\n"},
        {{"repair", at("pipe"), at("out.MP4"), "--reference", finished},
         "repair: " + at("pipe") + " is a named pipe, not a file\n"},
        {{"repair", at("pipe"), at("out.MP4")}, "repair: " + at("pipe") + " is a named pipe, not a file\n"},
        {{"repair", cut, at("out.MP4"), "--reference", at("pipe")},
         "repair: The reference recording pipe cannot be used: it is a named pipe, not a file.\n"},
        {{"repair", cut, at("out.MP4"), "--reference", dir.path()},
         "repair: The reference recording " + QFileInfo(dir.path()).fileName() +
             " cannot be used: it is a folder, not a file.\n"},
    };
    for (const auto &c : cases) {
        // In each row the third argument is the output, so this picks out the device case.
        if (c.args[2] == at("full") && !device)
            continue;
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QElapsedTimer clock;
        clock.start();
        const auto r = RunCli(c.args, {}, 30000);
        EXPECT_LT(clock.elapsed(), 20000);
        // A refused output counts as a failed run and not as a usage error, so the status is 1
        // even where the advice is to add --force.
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(QString::fromUtf8(r.err), c.err);
    }
    EXPECT_EQ(ReadAll(cut), cutBytes);
    EXPECT_EQ(ReadAll(finished), finishedBytes);
    EXPECT_EQ(ReadAll(at("earlier.MP4")), "an earlier copy");
    EXPECT_EQ(QFile::symLinkTarget(at("link-to-cut")), cut);
    EXPECT_EQ(QFile::symLinkTarget(at("link-to-reference")), finished);
    // The rows that name out.MP4 fail because of their inputs, so nothing may have been created
    // under that name.
    EXPECT_FALSE(QFile::exists(at("out.MP4")));
    if (device) {
        struct stat info {
        };
        EXPECT_EQ(::lstat(QFile::encodeName(at("full")).constData(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
    QStringList left =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // The device is there only if mknod worked. Taking it out lets one expected list serve both
    // situations.
    left.removeAll("full");
    EXPECT_EQ(left,
              (QStringList{"card", "earlier.MP4", "hard-cut", "link-to-cut", "link-to-reference", "pipe"}));

    // --force replaces a file that is none of the inputs, once the copy is whole.
    const auto forced = RunCli({"repair", cut, at("earlier.MP4"), "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err.constData();
    // info refuses a recording that is cut short with status 1, so success here shows that the
    // text in earlier.MP4 gave way to a finished recording.
    const auto info = RunCli({"info", at("earlier.MP4")});
    EXPECT_EQ(info.status, 0) << info.err.constData();
    EXPECT_EQ(ReadAll(cut), cutBytes);
}

} // namespace
