/*
 * Runs the info command, and for bad input also track, on generated samples and checks exit
 * status, the JSON on stdout and the error line on stderr. The first test reads back the fields of
 * good files in three layouts. The second keeps the bytes of one good file in memory and derives
 * the damaged copies from them, so that sample must be made and read first. It ends with paths
 * that are not files, pictures that cannot be decoded and wrong arguments.
 */
#include "PipeAndSocketFiles.h"
#include "SampleFiles.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::RunCli;

namespace
{

// The caller's options follow the common ones. Only the first path comes back, even if a layout
// writes several files; with no file at all, value(0) gives an empty string.
QString MakeOne(const QString &dir, const QStringList &options)
{
    return testsupport::MakeSampleFiles(QStringList{dir, "--seconds", "2", "--size", "160x120"} + options)
        .value(0);
}

TEST(CliInfo, DescribesEachLayoutAndAudioKind)
{
    QTemporaryDir dir;
    const struct {
        QStringList options;
        int videoStreams;
        const char *audio;
        // Two seconds hold 20 g-sensor lines and 2 GPS sentences, 22 in all; --pulse adds one
        // reading a second, which makes 24.
        int lines;
    } cases[] = {
        {{"--layout", "single"}, 1, "aac", 22},
        {{"--layout", "dual", "--audio", "pcm"}, 2, "pcm", 22},
        {{"--layout", "separate", "--audio", "none", "--pulse"}, 1, "none", 24},
    };
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        // A numbered subfolder per case keeps the files of one layout apart from the next.
        const QString file = MakeOne(dir.path() + "/" + QString::number(k++), c.options);
        const auto r = RunCli({"info", file});
        ASSERT_EQ(r.status, 0) << r.err.constData();
        EXPECT_TRUE(r.out.endsWith("}\n"));
        EXPECT_EQ(r.out.count('\n'), 1);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        EXPECT_NEAR(o["duration_ms"].toDouble(), 2000, 50);
        EXPECT_EQ(o["video_streams"].toInt(), c.videoStreams);
        EXPECT_EQ(o["audio"].toString(), c.audio);
        EXPECT_EQ(o["data_lines"].toInt(), c.lines);
        EXPECT_EQ(o["components"].toInt(), 1); // every element is installed here
    }
}

TEST(CliInfo, DamagedFilesFailWithOneLine)
{
    QTemporaryDir dir;
    const QString good = MakeOne(dir.path() + "/good", {"--layout", "single"});
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty.MP4", {}},
        {"random.MP4", QByteArray(5000, '\x5a')},
        {"half.MP4", bytes.left(bytes.size() / 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + "/" + c.name;
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        // Closed before the tool starts, so the buffered bytes are in the file when it reads.
        out.close();
        for (const char *command : {"info", "track"}) {
            const auto r = RunCli({command, path}, {}, 20000);
            EXPECT_EQ(r.status, 1) << command;
            EXPECT_TRUE(r.out.isEmpty());
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        }
    }
    // What is not a file is named, and a named pipe blocks nothing.
    ASSERT_TRUE(testsupport::MakeFifo(dir.path() + "/pipe.MP4"));
    const struct {
        QString path;
        QString says;
    } kinds[] = {
        {dir.path() + "/pipe.MP4", "is a named pipe, not a file"},
        {dir.path(), "is a folder, not a file"},
        {dir.path() + "/missing.MP4", "does not exist"},
    };
    for (const auto &k : kinds) {
        for (const char *command : {"info", "track"}) {
            // The inner parentheses build a std::string first; two plain character pointers could
            // not be added.
            SCOPED_TRACE(command + (" " + k.path.toStdString()));
            QElapsedTimer clock;
            clock.start();
            const auto r = RunCli({command, k.path}, {}, 20000);
            EXPECT_LT(clock.elapsed(), 15000);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(QString::fromUtf8(r.err), QStringLiteral("%1: %2 %3\n").arg(command, k.path, k.says));
        }
    }
    // The header reads, the pictures do not decode: the reason is the one the
    // decoder gave.
    QByteArray noise = bytes;
    const qsizetype mdat = noise.indexOf("mdat");
    ASSERT_GT(mdat, 0);
    // Overwrites from just after the mdat type up to the four size bytes in front of moov, so the
    // box structure and the header stay readable. This relies on mdat coming before moov;
    // otherwise the loop would not run. The noise depends on the index alone and is the same in
    // every run: index 8 would get the low byte of 7919, which is 239.
    for (qsizetype i = mdat + 4; i < noise.indexOf("moov") - 4 && i < noise.size(); ++i)
        noise[i] = char((i * 7919) >> 3);
    QFile out(dir.path() + "/noise.MP4");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(noise);
    out.close();
    const auto r = RunCli({"info", out.fileName()}, {}, 20000);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.startsWith("info: ")) << r.err.constData();
    EXPECT_TRUE(r.err.contains("cannot be played: No valid frames decoded")) << r.err.constData();
    EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();

    // The first two have a wrong number of arguments, the third a good count but no such file.
    // Their statuses may differ, so only non-zero is required.
    for (const QStringList &args : {QStringList{"info"}, QStringList{"info", "a", "b"},
                                    QStringList{"info", dir.path() + "/missing.MP4"}}) {
        const auto r = RunCli(args);
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
    }
}

} // namespace
