/*
 * Feeds the repair code the finished reference recording, shortened copies of it and plain junk.
 * The first test checks that CMp4TopLevel tells finished, cut short and other files apart and
 * measures their media bytes. The second lets a CRecordingProfile learn from the reference, hands
 * it to a CMdatWalker, and checks that the samples and leftovers of each walk add up to the size
 * of the input.
 */
#include "RepairTestSupport.h"

#include "recordings/repair/CMdatWalker.h"
#include "recordings/repair/CMp4TopLevel.h"
#include "recordings/repair/CRecordingProfile.h"

#include <QBuffer>
#include <QRandomGenerator>

using namespace repairtest;

namespace
{

QString Reference()
{
    return testsupport::DataPath(QStringLiteral("recordings-repair/reference_single_aac.MP4"));
}

// The media data of the reference: its mdat box's payload.
QByteArray MediaOf(const QByteArray &file)
{
    // The 32-bit box size counts its own 8-byte header (size, then type), so the payload starts at
    // mdat + 8 and is size - 8 bytes long. This needs a file whose mdat is present and has its
    // final size written in.
    const qint64 mdat = MdatOffset(file);
    const quint32 size = qFromBigEndian<quint32>(file.constData() + mdat);
    return file.mid(mdat + 8, size - 8);
}

TEST(Mp4TopLevel, TellsFinishedCutShortAndOtherFilesApart)
{
    const QByteArray whole = ReadAll(Reference());
    ASSERT_FALSE(whole.isEmpty());
    const qint64 mdat = MdatOffset(whole);
    QByteArray large = whole.left(mdat); // the same media behind a 64-bit size
    // A size field of 1 announces a 64-bit size in the 8 bytes after the type. The header is then
    // 16 bytes long, so the size written is 16 + 100.
    large += QByteArray::fromHex("000000016d646174") + QByteArray(8, '\0');
    qToBigEndian<quint64>(quint64(16 + 100), large.data() + mdat + 8);
    large += QByteArray(100, '\x11');
    using State = recordings::CMp4TopLevel::State;
    // A cut at mdat + 5000 leaves 5000 - 8 = 4992 media bytes, whether the size field was zeroed
    // or still names the full length.
    const struct {
        const char *what;
        QByteArray bytes;
        State state;
        qint64 media; // bytes of media data found
    } cases[] = {
        {"finished", whole, State::Complete, qFromBigEndian<quint32>(whole.constData() + mdat) - 8},
        {"cut, size 0", CutAt(whole, mdat + 5000), State::CutShort, 5000 - 8},
        {"cut, size kept", whole.left(mdat + 5000), State::CutShort, 5000 - 8},
        {"64-bit size, no index", large, State::CutShort, 100},
        {"nothing after the media header", whole.left(mdat + 8), State::CutShort, 0},
        {"empty", {}, State::NotMp4, 0},
        {"text", QByteArray(3000, 'x'), State::NotMp4, 0},
        {"box shorter than its header", QByteArray::fromHex("00000004667479706973"), State::NotMp4, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = c.bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        recordings::CMp4TopLevel top;
        top.Read(buffer);
        EXPECT_EQ(top.GetState(), c.state);
        qint64 media = 0;
        for (const auto &r : top.MediaRanges())
            media += r.end - r.begin;
        EXPECT_EQ(media, c.media);
    }
}

// Whatever the bytes, every sample the walk takes lies inside them, and
// samples, unplaced bytes and the cut end add up to all of them.
TEST(MdatWalker, AccountsForEveryByteOfAnyInput)
{
    recordings::CRecordingProfile profile;
    QString error;
    ASSERT_TRUE(profile.Learn(Reference(), error)) << error.toStdString();
    recordings::CMdatWalker walker(profile);
    ASSERT_TRUE(walker.Init(error)) << error.toStdString();

    const QByteArray media = MediaOf(ReadAll(Reference()));
    // The fixed seed makes a failing run repeatable.
    QRandomGenerator random(7);
    QByteArray noise(64 << 10, '\0');
    for (char &b : noise)
        b = char(random.bounded(256));
    QByteArray flipped = media;
    for (qsizetype i = 50; i < flipped.size(); i += 97)
        flipped[i] = char(flipped[i] ^ 0x5A);
    QByteArray lengths; // NAL lengths that lie, one after another
    // Odd entries claim 0x00ffffff bytes, more than the whole 14000-byte input; even ones claim
    // 0x1000 = 4096 with only four bytes before the next entry.
    for (int i = 0; i < 2000; ++i)
        lengths += QByteArray::fromHex(i % 2 ? "00ffffff6588" : "0000100065880000");
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"one byte", QByteArray(1, '\0')},
        {"zeros", QByteArray(10000, '\0')},
        {"ones", QByteArray(10000, '\xff')},
        {"noise", noise},
        {"lying lengths", lengths},
        {"media with every 97th byte flipped", flipped},
        {"media cut in its first picture", media.left(900)},
        {"media", media},
    };
    int whole = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const recordings::WalkOutcome walk = walker.WalkBytes(c.bytes);
        qint64 placed = 0;
        for (const recordings::FoundSample &s : walk.samples) {
            ASSERT_GE(s.offset, 0);
            ASSERT_GT(s.size, 0);
            ASSERT_LE(s.offset + s.size, c.bytes.size());
            placed += s.size;
        }
        EXPECT_EQ(placed + walk.unplacedBytes + walk.tailBytes, c.bytes.size());
        // Qt's implicit sharing lets the table entry and media use one buffer, so equal pointers
        // pick out the unaltered case; the altered copies have buffers of their own.
        if (c.bytes.data() == media.data())
            whole = int(walk.samples.size());
    }
    // The media of the finished file, walked whole: every one of its samples.
    const Streams streams = ReadPackets(Reference());
    size_t samples = 0;
    for (const auto &s : streams)
        samples += s.size();
    EXPECT_EQ(size_t(whole), samples);
}

} // namespace
