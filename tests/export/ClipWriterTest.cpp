// Clips by stream copy from sample recordings of every layout: the clip holds
// the original's own samples of the range (bytes and times, moved to start at
// 0) from the key frame at or before the start, its data track the original's
// lines of the range, and the original stays as it was.

#include "ExportTestSupport.h"
#include "export/CClipWriter.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include "platform/av/AvHandles.h"

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>

namespace
{

using exporting::CClipWriter;
using exporttest::Line;
using exporttest::Sample;
using exporttest::Samples;

// Content hash and modification time in one value. Writing the same bytes back would keep the hash
// but move the time, so that counts as a change as well.
QByteArray Fingerprint(const QString &path)
{
    const QFileInfo info(path);
    return QCryptographicHash::hash(testsupport::ReadAll(path), QCryptographicHash::Sha256).toHex() + ' ' +
           QByteArray::number(info.lastModified().toMSecsSinceEpoch());
}

// One way a recorder can lay out its files: the options that make such a sample and the tracks its
// front clip must have.
struct LayoutCase {
    const char *name;
    QStringList options;
    // Listed in alphabetical order, because they are compared in sequence with the sorted track
    // names read from the clip.
    std::vector<std::string> tracks; // of the front file
};

// GoogleTest finds this by the argument's type and prints the name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClipWriterLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

// 4300 lies between the key frames at 4000 and 5000, so the start really has to move back. The end
// is exclusive and lies off a whole second, so an end rounded to a key frame would be caught.
constexpr std::int64_t kFromMs = 4300, kToMs = 8600;

// Checks that every track of the clip holds the original's samples of
// [startMs, toMs), moved by startMs.
void ExpectSamplesOfRange(const QString &original, const QString &clip, std::int64_t startMs,
                          const std::vector<std::string> &expectedTracks)
{
    // Sample times are in microseconds and the range is in milliseconds, hence the factors of 1000
    // below.
    const auto source = Samples(original), copy = Samples(clip);
    std::vector<std::string> names;
    for (const auto &[name, samples] : copy)
        names.push_back(name);
    EXPECT_EQ(names, expectedTracks);
    // Goes through the original's tracks rather than the clip's, so that a track missing from the
    // clip fails.
    for (const auto &[name, samples] : source) {
        std::vector<Sample> expected;
        for (const Sample &s : samples)
            if (s.us >= startMs * 1000 && s.us < kToMs * 1000)
                expected.push_back(s);
        // Without this, a track with no samples in the range would match an empty copy and prove
        // nothing.
        ASSERT_FALSE(expected.empty()) << name;
        const auto found = copy.find(name);
        ASSERT_NE(found, copy.end()) << name;
        const std::vector<Sample> &got = found->second;
        // Must stop here on a difference, because the loop below uses one index for both lists.
        ASSERT_EQ(got.size(), expected.size()) << name;
        // A decoder cannot build a picture from a sample that depends on an earlier one, so the
        // clip's first picture must stand alone.
        if (name.starts_with("video")) {
            EXPECT_TRUE(got.front().key) << name;
        }
        for (size_t i = 0; i < got.size(); ++i) {
            ASSERT_EQ(got[i].bytes, expected[i].bytes) << name << " sample " << i;
            // The bytes must match exactly, but a time may be off by up to 12 microseconds. With a
            // start of 4000 ms, a sample at 4,033,333 us is expected at 33,333 us.
            ASSERT_NEAR(double(got[i].us), double(expected[i].us - startMs * 1000), 12.0)
                << name << " sample " << i;
        }
    }
}

TEST_P(ClipWriterLayoutTest, CopiesTheRangeFromTheKeyFrameBeforeIt)
{
    QTemporaryDir root;
    const LayoutCase &c = GetParam();
    const QStringList files = exporttest::MakeSample(root.path(), QStringLiteral("card"),
                                                     QStringList{"--seconds", "12"} + c.options);
    ASSERT_FALSE(files.isEmpty());
    std::vector<QByteArray> before;
    for (const QString &f : files)
        before.push_back(Fingerprint(f));

    QString error;
    // Asked once for all files together, so that the front and rear clips start at the same
    // moment.
    const std::int64_t start = CClipWriter::KeyFrameStart(files, kFromMs, error);
    ASSERT_EQ(start, 4000) << error.toStdString(); // a key frame every second

    for (int k = 0; k < files.size(); ++k) {
        const QString clip = QDir(root.path()).filePath(QStringLiteral("clip%1.MP4").arg(k));
        CClipWriter writer;
        std::int64_t lastDone = -1, lastTotal = -1;
        ASSERT_TRUE(writer.Write(
            files[k], clip, start, kToMs,
            [&](std::int64_t done, std::int64_t total) {
                lastDone = done, lastTotal = total;
                return true;
            },
            error))
            << error.toStdString();
        // Progress is counted in milliseconds of the clip, here 8600 - 4000 = 4600, and the last
        // report must reach the total.
        EXPECT_EQ(lastDone, kToMs - start);
        EXPECT_EQ(lastTotal, kToMs - start);
        // The rear file of separate files: its picture and the same data track.
        const std::vector<std::string> tracks =
            k == 0 ? c.tracks : std::vector<std::string>{"data", "video0"};
        ExpectSamplesOfRange(files[k], clip, start, tracks);

        // The data track's lines move with the pictures: one at 5000 ms is expected at 1000 ms,
        // with its bytes unchanged.
        std::vector<Line> expected;
        for (const Line &l : exporttest::DataLines(files[k]))
            if (l.timeMs >= start && l.timeMs < kToMs)
                expected.push_back({l.timeMs - int(start), l.bytes});
        EXPECT_EQ(exporttest::DataLines(clip), expected);
    }
    // Checked after the last clip is written, so a change made by any of the writes is found.
    for (int k = 0; k < files.size(); ++k)
        EXPECT_EQ(Fingerprint(files[k]), before[size_t(k)]) << "original " << k << " changed";
}

// The case name becomes part of the test name, where GoogleTest accepts just letters, digits and
// underscores, hence "single_pcm".
INSTANTIATE_TEST_SUITE_P(
    Layouts, ClipWriterLayoutTest,
    ::testing::Values(LayoutCase{"separate", {"--layout", "separate"}, {"audio", "data", "video0"}},
                      LayoutCase{"dual", {"--layout", "dual"}, {"audio", "data", "video0", "video1"}},
                      LayoutCase{"single_pcm",
                                 {"--layout", "single", "--audio", "pcm", "--pulse"},
                                 {"audio", "data", "video0"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ClipWriterTest, ACancelledCopyStopsAndSaysSo)
{
    QTemporaryDir root;
    const QStringList files = exporttest::MakeSample(root.path(), QStringLiteral("card"), {"--seconds", "6"});
    ASSERT_FALSE(files.isEmpty());
    CClipWriter writer;
    QString error;
    int calls = 0;
    // The callback agrees once and refuses at its second call. A count of exactly 2 shows that the
    // writer did not ask again after the refusal, and Cancelled() tells this end from a real
    // failure, which also returns false.
    EXPECT_FALSE(writer.Write(
        files[0], root.filePath(QStringLiteral("clip.MP4")), 0, 6000,
        [&](std::int64_t, std::int64_t) { return ++calls < 2; }, error));
    EXPECT_TRUE(writer.Cancelled());
    EXPECT_EQ(calls, 2);
}

TEST(ClipWriterTest, RefusesWhatIsNoRecording)
{
    QTemporaryDir root;
    const QString text = root.filePath(QStringLiteral("notes.MP4"));
    ASSERT_TRUE(testsupport::WriteAll(text, "not a recording"));
    const QString fifo = root.filePath(QStringLiteral("fifo.MP4"));
    // Opening a named pipe for reading normally blocks until something writes to it. A plain open
    // would hang the test here, so the path has to be refused by its kind.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path : {text, fifo, root.path(), root.filePath(QStringLiteral("missing.MP4"))}) {
        QString error;
        // Failure is -1 because 0 is a valid start, the first key frame of a recording.
        EXPECT_EQ(CClipWriter::KeyFrameStart({path}, 1000, error), -1) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
        CClipWriter writer;
        EXPECT_FALSE(writer.Write(path, root.filePath(QStringLiteral("clip.MP4")), 0, 1000, {}, error));
    }
    // A refused source must not leave even an empty clip behind.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("clip.MP4"))));
}

} // namespace
