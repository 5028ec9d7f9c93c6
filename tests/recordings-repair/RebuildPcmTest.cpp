// PCM sound proves nothing about itself: the rebuild takes it only where the
// reference's chunk pattern and schedule store it. A cut inside a picture must
// not turn the picture's bytes into sound, and damage must cost no piece of
// sound it did not touch.

#include "RepairTestSupport.h"

#include "recordings/repair/CRecordingRepair.h"

#include <QTemporaryDir>

using namespace repairtest;

namespace
{

// The sound stream's index, or -1.
int SoundStream(const QString &path)
{
    const platform::AvInputPtr input = platform::OpenAvInput(QFile::encodeName(path).constData());
    for (unsigned i = 0; input && i < input->nb_streams; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            return int(i);
    return -1;
}

struct Recording {
    QString reference, original;
    QByteArray bytes;
    Streams whole;
    int sound = -1;
};

struct Layout {
    const char *name;
    QStringList options;
    int original; // among the files written: the one cut or damaged; the first is the reference
};

const Layout kLayouts[] = {
    {"single", {"--layout", "single", "--audio", "pcm"}, 1},
    {"dual", {"--layout", "dual", "--audio", "pcm"}, 1},
    {"separate_front", {"--layout", "separate", "--audio", "pcm"}, 2},
};

void PrintTo(const Layout &l, std::ostream *os)
{
    *os << l.name;
}

Recording Make(const QTemporaryDir &dir, const Layout &layout)
{
    Recording r;
    const QStringList files =
        MakeSample(dir.filePath("rec"),
                   layout.options + QStringList{"--seconds", "6", "--size", "320x180", "--files", "2"});
    if (files.size() <= layout.original) {
        ADD_FAILURE() << "make-sample wrote " << files.size() << " files";
        return r;
    }
    r.reference = files.front();
    r.original = files[layout.original];
    r.bytes = ReadAll(r.original);
    r.whole = ReadPackets(r.original);
    r.sound = SoundStream(r.original);
    return r;
}

recordings::RepairReport Rebuild(const QTemporaryDir &dir, const Recording &r, const QByteArray &file)
{
    const QString cut = dir.filePath("cut.MP4");
    EXPECT_TRUE(WriteAll(cut, file));
    QFile::remove(dir.filePath("rebuilt.MP4"));
    return recordings::CRecordingRepair().Rebuild(cut, r.reference, dir.filePath("rebuilt.MP4"));
}

class RebuildPcm : public ::testing::TestWithParam<Layout>
{
};

// Cuts inside large pictures (where whole pieces of sound would fit into the
// picture's bytes), inside a piece of sound, between two pieces of a run and
// at the start of a picture after sound: the sound track comes back as the
// original's whole pieces before the cut, piece by piece, and nothing more.
TEST_P(RebuildPcm, ACutAddsNoSoundAndLosesNone)
{
    QTemporaryDir dir;
    const Recording r = Make(dir, GetParam());
    ASSERT_GE(r.sound, 0);
    const std::vector<Packet> &sound = r.whole[size_t(r.sound)];
    const std::vector<Packet> &pictures = r.whole[0];

    std::vector<qint64> points;
    for (const Packet &p : pictures)
        if (p.size > 4096 && p.timeUs > 1000000 && p.timeUs < 5000000) {
            points.push_back(p.pos + p.size / 2);
            points.push_back(p.pos + p.size - 1);
        }
    ASSERT_GE(points.size(), 4u) << "no large pictures";
    for (size_t i = sound.size() / 3; i + 1 < sound.size() && points.size() < 12; i += sound.size() / 7) {
        points.push_back(sound[i].pos + sound[i].size / 2);
        if (sound[i].pos + sound[i].size == sound[i + 1].pos)
            points.push_back(sound[i + 1].pos);
        for (const Packet &p : pictures)
            if (p.pos == sound[i].pos + sound[i].size)
                points.push_back(p.pos);
    }

    for (qint64 at : points) {
        SCOPED_TRACE("cut at byte " + std::to_string(at));
        const recordings::RepairReport report = Rebuild(dir, r, CutAt(r.bytes, at));
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        EXPECT_EQ(report.unplacedBytes, 0);
        const Streams back = ReadPackets(dir.filePath("rebuilt.MP4"));
        ASSERT_EQ(back.size(), r.whole.size());
        std::vector<Packet> expected;
        for (const Packet &p : sound)
            if (p.pos + p.size <= at)
                expected.push_back(p);
        const std::vector<Packet> &got = back[size_t(r.sound)];
        ASSERT_EQ(got.size(), expected.size()) << "pieces of sound";
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i].digest, expected[i].digest) << "piece " << i;
    }
}

// Overwritten bytes at the start of the media data (the data lines stored
// before the first run of sound) and in a picture next to sound: every piece
// of sound the damage did not touch comes back at its time, and every other
// piece is silence in place of a touched one.
TEST_P(RebuildPcm, DamageCostsNoUntouchedPieceOfSound)
{
    QTemporaryDir dir;
    const Recording r = Make(dir, GetParam());
    ASSERT_GE(r.sound, 0);
    const std::vector<Packet> &sound = r.whole[size_t(r.sound)];
    const qint64 cutAt = MediaEnd(r.whole) * 8 / 10;

    struct Damage {
        std::string what;
        qint64 from, length;
    };
    std::vector<Damage> damages{{"the start of the media data", MdatOffset(r.bytes) + 8, 40}};
    // Pictures of each camera that sound follows, in the middle of the file.
    for (size_t s = 0; s < r.whole.size(); ++s) {
        if (int(s) == r.sound || r.whole[s].empty() || r.whole[s].front().size <= 76)
            continue;
        for (const Packet &p : r.whole[s]) {
            const bool soundFollows = std::any_of(sound.begin(), sound.end(),
                                                  [&](const Packet &a) { return a.pos == p.pos + p.size; });
            if (soundFollows && p.pos > cutAt / 2 && p.size > 200) {
                const std::string picture = "a picture of stream " + std::to_string(s) + " before sound";
                damages.push_back({"the start of " + picture, p.pos, 32});
                damages.push_back({"the middle of " + picture, p.pos + p.size / 2, 64});
                break;
            }
        }
    }
    ASSERT_GE(damages.size(), 3u);

    const QByteArray silence = QCryptographicHash::hash(QByteArray(2048, '\0'), QCryptographicHash::Md5);
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.what);
        QByteArray damaged = CutAt(r.bytes, cutAt);
        for (qint64 i = d.from; i < d.from + d.length; ++i)
            damaged[i] = char(~damaged[i]);
        const recordings::RepairReport report = Rebuild(dir, r, damaged);
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        const Streams back = ReadPackets(dir.filePath("rebuilt.MP4"));
        ASSERT_EQ(back.size(), r.whole.size());

        std::vector<Packet> untouched, touched;
        for (const Packet &p : sound) {
            if (p.pos + p.size > cutAt)
                continue;
            (p.pos < d.from + d.length && p.pos + p.size > d.from ? touched : untouched).push_back(p);
        }
        // Matched in order; the untouched pieces skipped over are the lost ones.
        size_t next = 0, lost = 0;
        for (const Packet &got : back[size_t(r.sound)]) {
            const auto same = [&](const Packet &u) {
                return got.digest == u.digest &&
                       std::abs(got.timeUs - u.timeUs) <= std::max<qint64>(1, got.durationUs);
            };
            const auto match = std::find_if(untouched.begin() + qsizetype(next), untouched.end(), same);
            if (match != untouched.end()) {
                lost += size_t(match - untouched.begin()) - next;
                next = size_t(match - untouched.begin()) + 1;
                continue;
            }
            const bool wasTouched = std::any_of(touched.begin(), touched.end(), [&](const Packet &t) {
                return got.digest == t.digest || std::abs(t.timeUs - got.timeUs) <= got.durationUs;
            });
            EXPECT_TRUE(wasTouched || got.digest == silence)
                << "a piece of sound at " << got.timeUs << " us that was not in the original";
        }
        lost += untouched.size() - next;
        EXPECT_EQ(lost, 0u) << "untouched pieces of sound lost, of " << untouched.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RebuildPcm, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
