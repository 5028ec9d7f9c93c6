// An export whose range runs past the end of its recording into the next
// one of its trip: one clip across the join holds both originals' samples
// and data lines, moved to one clock; recordings that cannot be joined give
// a clip each.

#include "ExportTestSupport.h"
#include "export/CJoinedExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using exporting::CJoinedExport;
using exporting::ExportOutcome;
using exporting::ExportRequest;
using exporttest::Line;
using exporttest::Sample;
using exporttest::Samples;

constexpr std::int64_t kFromMs = 10000, kToMs = 20000;

class JoinedExport : public ::testing::Test
{
protected:
    // Two 15-s recordings one after the other, front and rear.
    void SetUp() override
    {
        const QStringList first = exporttest::MakeSample(
            m_root.path(), "card",
            {"--seconds", "15", "--files", "2", "--size", "160x120", "--start", "2025-02-22 06:45:00"});
        ASSERT_EQ(first.size(), 4);
        m_front = {first[0], first[2]};
        m_rear = {first[1], first[3]};
    }

    ExportRequest Request(const QString &out) const
    {
        ExportRequest r;
        r.recording = m_front[0];
        r.rearFile = m_rear[0];
        r.fromMs = kFromMs;
        r.toMs = kToMs;
        r.outDir = m_root.filePath(out);
        return r;
    }

    QTemporaryDir m_root;
    QStringList m_front, m_rear;
};

// The samples of a track of the originals that a clip from startMs of the
// first to toMs on the joined clock holds, times moved to that clip.
std::vector<Sample> Expected(const QStringList &originals, const std::string &track, std::int64_t startMs)
{
    std::vector<Sample> expected;
    std::int64_t base = 0;
    for (const QString &original : originals) {
        // Each original up to its own end: what runs past it (the sound's
        // last frame) is where the next one begins.
        const std::int64_t duration = exporting::RecordingDurationMs(original);
        auto samples = Samples(original);
        for (Sample s : samples[track]) {
            const std::int64_t atMs = base + s.us / 1000;
            if (atMs >= startMs && atMs < kToMs && s.us / 1000 < duration) {
                s.us += (base - startMs) * 1000;
                expected.push_back(s);
            }
        }
        base += duration;
    }
    return expected;
}

TEST_F(JoinedExport, OneClipAcrossTheJoinHoldsTheOriginalsSamplesAndLines)
{
    ExportOutcome outcome;
    QString error;
    CJoinedExport job;
    ASSERT_TRUE(job.Run(Request("out"), {m_front[1]}, {}, outcome, error)) << error.toStdString();
    ASSERT_EQ(outcome.written.size(), 2);
    EXPECT_TRUE(outcome.warnings.isEmpty()) << outcome.warnings.join(' ').toStdString();
    EXPECT_EQ(outcome.toMs, kToMs);
    EXPECT_LE(outcome.startMs, kFromMs);
    EXPECT_EQ(exporting::RecordingDurationMs(m_front[0]), 15000);

    const struct {
        QStringList originals;
        std::vector<std::string> tracks;
    } cameras[] = {{m_front, {"audio", "video0"}}, {m_rear, {"video0"}}};
    for (size_t c = 0; c < std::size(cameras); ++c) {
        const QString clip = outcome.written[qsizetype(c)];
        SCOPED_TRACE(clip.toStdString());
        // The clip ends 5 s into the next recording.
        EXPECT_NEAR(double(exporting::RecordingDurationMs(clip)), double(kToMs - outcome.startMs), 40);
        auto copy = Samples(clip);
        for (const std::string &track : cameras[c].tracks) {
            const std::vector<Sample> expected = Expected(cameras[c].originals, track, outcome.startMs);
            const std::vector<Sample> &got = copy[track];
            ASSERT_EQ(got.size(), expected.size()) << track;
            ASSERT_GT(got.size(), 0u);
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].bytes, expected[i].bytes) << track << " sample " << i;
                if (i > 0 && expected[i].us < expected[i - 1].us) {
                    // The next recording's sound starts with its priming
                    // frame before its own start: it follows the last frame
                    // of the one before.
                    EXPECT_GT(got[i].us, got[i - 1].us) << track << " sample " << i;
                    continue;
                }
                ASSERT_NEAR(double(got[i].us), double(expected[i].us), 1000.0) << track << " sample " << i;
            }
        }
        // The data lines of both recordings, the second's moved by the
        // first's length.
        std::vector<Line> lines;
        std::int64_t base = 0;
        for (const QString &original : cameras[c].originals) {
            for (Line l : exporttest::DataLines(original))
                if (base + l.timeMs >= outcome.startMs && base + l.timeMs < kToMs) {
                    l.timeMs = int(base + l.timeMs - outcome.startMs);
                    lines.push_back(l);
                }
            base += exporting::RecordingDurationMs(original);
        }
        const std::vector<Line> got = exporttest::DataLines(clip);
        ASSERT_EQ(got.size(), lines.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].bytes, lines[i].bytes) << i;
            EXPECT_NEAR(got[i].timeMs, lines[i].timeMs, 1) << i;
        }
        EXPECT_GT(got.back().timeMs, 15000 - outcome.startMs); // lines from the second recording
    }
    // Nothing of the join is left beside the output.
    EXPECT_EQ(QDir(m_root.path()).entryList({".dashplay-*"}, QDir::AllEntries | QDir::Hidden).size(), 0);
}

TEST_F(JoinedExport, ThePackageListsEveryOriginalTouched)
{
    ExportRequest request = Request("package");
    request.package = true;
    request.signingKey = m_root.filePath("key.pem");
    request.reportTemplate = testsupport::BinPath(QStringLiteral("Report.src"));
    ExportOutcome outcome;
    QString error;
    CJoinedExport job;
    ASSERT_TRUE(job.Run(request, {m_front[1]}, {}, outcome, error)) << error.toStdString();
    ASSERT_EQ(outcome.written.size(), 1);
    const QJsonObject manifest =
        QJsonDocument::fromJson(testsupport::ReadAll(QDir(outcome.written[0]).filePath("manifest.json")))
            .object();
    QStringList names;
    for (const QJsonValue &o : manifest.value("originals").toArray())
        names << o.toObject().value("name").toString();
    QStringList expected;
    for (const QString &f : m_front + m_rear)
        expected << QFileInfo(f).fileName();
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(manifest.value("range").toObject().value("to_ms").toDouble(), double(kToMs));
}

TEST_F(JoinedExport, RecordingsThatCannotBeJoinedGiveAClipEach)
{
    // The next recording in another picture size.
    QFile::remove(m_front[1]);
    QFile::remove(m_rear[1]);
    const QStringList other = exporttest::MakeSample(
        m_root.path(), "card", {"--seconds", "15", "--size", "320x240", "--start", "2025-02-22 06:45:15"});
    ASSERT_EQ(other.size(), 2);
    ExportOutcome outcome;
    QString error;
    CJoinedExport job;
    ASSERT_TRUE(job.Run(Request("parts"), {other[0]}, {}, outcome, error)) << error.toStdString();
    ASSERT_EQ(outcome.warnings.size(), 1);
    EXPECT_TRUE(outcome.warnings[0].contains("another picture size")) << outcome.warnings[0].toStdString();
    ASSERT_EQ(outcome.written.size(), 4); // front and rear of each
    EXPECT_NEAR(double(exporting::RecordingDurationMs(outcome.written[0])), double(15000 - outcome.startMs),
                40);
    EXPECT_NEAR(double(exporting::RecordingDurationMs(outcome.written[2])), 5000, 40);

    ExportRequest video = Request("video");
    video.video = true;
    EXPECT_FALSE(job.Run(video, {other[0]}, {}, outcome, error));
    EXPECT_TRUE(error.contains("cannot be joined")) << error.toStdString();
}

} // namespace
