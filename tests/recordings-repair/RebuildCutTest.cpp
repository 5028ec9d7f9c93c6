/*
 * Cuts a finished recording at many byte positions, rebuilds each cut file from a second, whole
 * recording, and compares the result with the original packet by packet. The case table gives the
 * sample layouts, and CutPoints turns the original's packet positions into the bytes to cut at.
 * What must come back is worked out from those same positions: a packet is expected when its last
 * byte lies before the cut. Cases that first pass through ffmpeg are skipped where that program is
 * not found.
 */
#include "RepairTestSupport.h"

#include "recordings/repair/CRecordingRepair.h"

#include <QTemporaryDir>

using namespace repairtest;

namespace
{

// With separate files per camera, make-sample lists front and rear of the first recording, then
// front and rear of the second. So cutFile 3 with referenceFile 1 pairs the two rear files.
struct Case {
    const char *name;
    QStringList options; // make-sample options
    int cutFile;         // among the files make-sample printed: the one cut
    int referenceFile;   // and the one it is rebuilt from
    enum Remux { None, WithData, WithoutData } remux;
};

void PrintTo(const Case &c, std::ostream *os)
{
    *os << c.name;
}

// Every case writes two 4-second recordings and cuts the second one; the
// first one is the reference.
const Case kCases[] = {
    {"single_aac", {"--layout", "single", "--audio", "aac", "--pulse"}, 1, 0, Case::None},
    {"dual_pcm", {"--layout", "dual", "--audio", "pcm"}, 1, 0, Case::None},
    {"separate_front_no_audio", {"--layout", "separate", "--audio", "none", "--pulse"}, 2, 0, Case::None},
    {"separate_rear", {"--layout", "separate", "--audio", "aac"}, 3, 1, Case::None},
    {"dual_aac", {"--layout", "dual", "--audio", "aac", "--no-gps"}, 1, 0, Case::None},
    {"ffmpeg_single_aac_with_data", {"--layout", "single", "--audio", "aac"}, 1, 0, Case::WithData},
    {"ffmpeg_dual_aac_without_data", {"--layout", "dual", "--audio", "aac"}, 1, 0, Case::WithoutData},
    {"ffmpeg_single_pcm", {"--layout", "single", "--audio", "pcm"}, 1, 0, Case::WithData},
};

// Cut points: the start and the middle of samples spread over the middle of
// the recording (between samples, inside one), and boundaries inside chunks
// (between two samples of one track stored together). The end of the file,
// where the encoders drain at closing, is no place a power loss reaches.
std::vector<qint64> CutPoints(const Streams &streams, qint64 fromUs, qint64 toUs)
{
    // The two vectors run in parallel, one entry per packet. Sorting goes through a list of
    // indices, so a packet and its stream number stay matched.
    std::vector<Packet> all;
    std::vector<int> streamOf;
    for (size_t s = 0; s < streams.size(); ++s)
        for (const Packet &p : streams[s])
            if (p.timeUs >= fromUs && p.timeUs <= toUs && p.pos >= 0) {
                all.push_back(p);
                streamOf.push_back(int(s));
            }
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return all[a].pos < all[b].pos; });
    std::vector<qint64> points;
    // With 53 packets the step is 10, so k takes 0, 10, up to 50 and gives twelve points. The
    // lower bound of 1 keeps the loop moving when there are fewer than five packets.
    const size_t step = std::max<size_t>(1, order.size() / 5);
    for (size_t k = 0; k < order.size(); k += step) {
        const Packet &p = all[order[k]];
        points.push_back(p.pos);
        points.push_back(p.pos + p.size / 2);
    }
    int inside = 0;
    for (size_t k = 1; k < order.size() && inside < 3; k += 7) {
        const size_t a = order[k - 1], b = order[k];
        // Neighbours in file order count as one chunk only if they share a stream and touch: a
        // packet at 1000 of 200 bytes needs the next one at exactly 1200.
        if (streamOf[a] == streamOf[b] && all[a].pos + all[a].size == all[b].pos) {
            points.push_back(all[b].pos);
            ++inside;
        }
    }
    std::sort(points.begin(), points.end());
    // unique drops only neighbouring duplicates, so the sort has to come first. A boundary can
    // equal a packet start already taken above.
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

class RebuildCut : public ::testing::TestWithParam<Case>
{
};

TEST_P(RebuildCut, GivesBackEveryWholeSampleWithItsBytesAndTime)
{
    const Case &c = GetParam();
    if (c.remux != Case::None && Ffmpeg().isEmpty())
        GTEST_SKIP() << "no ffmpeg program";
    QTemporaryDir dir;
    const QStringList files = MakeSample(
        dir.filePath("rec"), c.options + QStringList{"--seconds", "4", "--size", "320x180", "--files", "2"});
    // cutFile is the larger index in each case, so this one check also covers referenceFile.
    ASSERT_GT(files.size(), c.cutFile);
    QString original = files[c.cutFile];
    QString reference = files[c.referenceFile];
    // Both files take the same remux, so the reference still stores its samples the way the cut
    // file does. The paths are switched before anything is read, because packet positions must
    // belong to the file that gets cut.
    if (c.remux != Case::None) {
        const QString ext = c.options.contains("pcm") ? ".mov" : ".mp4";
        const bool data = c.remux == Case::WithData;
        ASSERT_TRUE(Remux(original, dir.filePath("original" + ext), data));
        ASSERT_TRUE(Remux(reference, dir.filePath("reference" + ext), data));
        original = dir.filePath("original" + ext);
        reference = dir.filePath("reference" + ext);
    }

    const QByteArray bytes = ReadAll(original);
    const Streams whole = ReadPackets(original);
    const std::vector<Line> wholeLines = DataLines(original);
    const std::vector<qint64> points = CutPoints(whole, 1000000, 3200000);
    ASSERT_GE(points.size(), 8u);

    int expectedTotal = 0, backTotal = 0;
    for (qint64 at : points) {
        SCOPED_TRACE("cut at byte " + std::to_string(at));
        const QString cut = dir.filePath("cut.MP4");
        const QString out = dir.filePath("rebuilt.MP4");
        ASSERT_TRUE(WriteAll(cut, CutAt(bytes, at)));
        // Each pass writes to the same name, so from the second one on the output already exists
        // and must be replaceable.
        const recordings::RepairReport report =
            recordings::CRecordingRepair(recordings::CRecordingRepair::Output::Replace)
                .Rebuild(cut, reference, out);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        EXPECT_EQ(report.unplacedBytes, 0);

        const Streams back = ReadPackets(out);
        ASSERT_EQ(back.size(), whole.size());
        for (size_t s = 0; s < whole.size(); ++s) {
            std::vector<Packet> expected;
            // A packet that ends exactly at the cut is whole: position 1000 and size 200 is
            // expected for a cut at 1200, but not at 1199.
            for (const Packet &p : whole[s])
                if (p.pos + p.size <= at)
                    expected.push_back(p);
            expectedTotal += int(expected.size());
            ASSERT_EQ(back[s].size(), expected.size()) << "stream " << s;
            for (size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(back[s][i].digest, expected[i].digest) << "stream " << s << " packet " << i;
                // Within one frame; in practice the same time.
                ASSERT_LE(std::abs(back[s][i].timeUs - expected[i].timeUs),
                          std::max<qint64>(1, expected[i].durationUs))
                    << "stream " << s << " packet " << i;
            }
            backTotal += int(back[s].size());
        }
        // The lines the player reads: the whole ones, with their own times.
        const std::vector<Line> lines = DataLines(out);
        // This has to hold before the comparison below, which reads as many entries of wholeLines
        // as lines has.
        ASSERT_LE(lines.size(), wholeLines.size());
        EXPECT_TRUE(std::equal(lines.begin(), lines.end(), wholeLines.begin()));
    }
    EXPECT_EQ(backTotal, expectedTotal);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RebuildCut, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             // The text becomes part of the test's name, where GoogleTest takes
                             // only letters, digits and underscores, and each name must be unique.
                             return std::string(info.param.name);
                         });

} // namespace
