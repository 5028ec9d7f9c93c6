#include "RepairTestSupport.h"

#include "recordings/repair/CRecordingRepair.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace repairtest;

namespace
{

struct Case {
    const char *name;
    QStringList options;
};

const Case kCases[] = {
    {"single_aac", {"--layout", "single", "--audio", "aac", "--pulse"}},
    {"dual_aac", {"--layout", "dual", "--audio", "aac"}},
    {"dual_no_audio", {"--layout", "dual", "--audio", "none"}}, // only the order tells the cameras apart
    {"single_pcm", {"--layout", "single", "--audio", "pcm"}},
    {"separate_front_no_audio", {"--layout", "separate", "--audio", "none"}},
};

class RebuildDamage : public ::testing::TestWithParam<Case>
{
};

// A run of overwritten bytes inside the media costs the samples it touched
// and no other: every untouched sample comes back, in order, with its bytes
// and its time; anything else in the rebuilt copy is a touched sample (kept
// when its form survived) or, for PCM, silence in place of lost sound.
TEST_P(RebuildDamage, CostsOnlyTheSamplesItTouched)
{
    QTemporaryDir dir;
    const QStringList files =
        MakeSample(dir.filePath("rec"),
                   GetParam().options + QStringList{"--seconds", "6", "--size", "320x180", "--files", "2"});
    ASSERT_GE(files.size(), 2);
    const QString reference = files.front();
    const QString original = files[files.size() == 4 ? 2 : 1];
    const QByteArray bytes = ReadAll(original);
    const Streams whole = ReadPackets(original);
    const qint64 end = MediaEnd(whole);
    const qint64 cutAt = end * 8 / 10;
    constexpr qint64 kRun = 300;

    QRandomGenerator random(20250222);
    for (int run = 0; run < 4; ++run) {
        const qint64 from = end / 8 + (cutAt - end / 8 - 2 * kRun) * run / 4 + random.bounded(997);
        SCOPED_TRACE("bytes " + std::to_string(from) + " to " + std::to_string(from + kRun) + " overwritten");
        QByteArray damaged = CutAt(bytes, cutAt);
        for (qint64 i = from; i < from + kRun; ++i)
            damaged[i] = char(random.bounded(256));
        const QString cut = dir.filePath("cut.MP4");
        const QString out = dir.filePath("rebuilt.MP4");
        ASSERT_TRUE(WriteAll(cut, damaged));
        const recordings::RepairReport report =
            recordings::CRecordingRepair(recordings::CRecordingRepair::Output::Replace)
                .Rebuild(cut, reference, out);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        EXPECT_LE(report.gaps, 1);

        const Streams back = ReadPackets(out);
        ASSERT_EQ(back.size(), whole.size());
        const QByteArray silence = QCryptographicHash::hash(QByteArray(2048, '\0'), QCryptographicHash::Md5);
        for (size_t s = 0; s < whole.size(); ++s) {
            std::vector<Packet> untouched, touched;
            for (const Packet &p : whole[s]) {
                if (p.pos + p.size > cutAt)
                    continue;
                (p.pos < from + kRun && p.pos + p.size > from ? touched : untouched).push_back(p);
            }
            size_t next = 0;
            for (const Packet &got : back[s]) {
                const bool isNext =
                    next < untouched.size() && got.digest == untouched[next].digest &&
                    std::abs(got.timeUs - untouched[next].timeUs) <= std::max<qint64>(1, got.durationUs);
                if (isNext) {
                    ++next;
                    continue;
                }
                const bool wasTouched = std::any_of(touched.begin(), touched.end(), [&](const Packet &t) {
                    return std::abs(t.timeUs - got.timeUs) <= std::max<qint64>(1, got.durationUs);
                });
                EXPECT_TRUE(wasTouched || got.digest == silence)
                    << "stream " << s << ": a packet at " << got.timeUs << " us that was not in the original";
            }
            // PCM loses the rest of the run of sound the damage fell in:
            // where that run ends, no byte tells.
            const size_t lostAllowed = whole[s].front().size == 2048 ? 24 : 0;
            EXPECT_GE(next + lostAllowed, untouched.size()) << "stream " << s << ": untouched samples lost";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RebuildDamage, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
