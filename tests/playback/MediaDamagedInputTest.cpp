// Damaged and hostile recordings: each fails to open, quickly, with the
// reason the refusing library gave, leaving no graph behind, and the engine
// stays usable for a good file afterwards.

#include "MediaTestSupport.h"

#include "playback/CMediaEngine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <functional>

using namespace playback;

namespace
{

// A box of an ISO base media file: where it starts and how big it is.
struct Box {
    qsizetype offset = 0;
    qsizetype size = 0;
    QByteArray type;
};

quint32 ReadU32(const QByteArray &data, qsizetype at)
{
    return quint32(uchar(data[at])) << 24 | quint32(uchar(data[at + 1])) << 16 |
           quint32(uchar(data[at + 2])) << 8 | quint32(uchar(data[at + 3]));
}

void WriteU32(QByteArray &data, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        data[at + i] = char(value >> (24 - 8 * i));
}

// The child boxes of the range [begin, end) (32-bit sizes only, which is all
// the sample writer produces below 4 GB).
QList<Box> Children(const QByteArray &data, qsizetype begin, qsizetype end)
{
    QList<Box> boxes;
    for (qsizetype at = begin; at + 8 <= end;) {
        const qsizetype size = ReadU32(data, at);
        if (size < 8 || at + size > end)
            break;
        boxes.append({at, size, data.mid(at + 4, 4)});
        at += size;
    }
    return boxes;
}

Box Find(const QByteArray &data, const Box &parent, const char *type)
{
    for (const Box &b : Children(data, parent.offset + 8, parent.offset + parent.size))
        if (b.type == type)
            return b;
    return {};
}

Box TopLevel(const QByteArray &data, const char *type)
{
    for (const Box &b : Children(data, 0, data.size()))
        if (b.type == type)
            return b;
    return {};
}

QList<Box> Tracks(const QByteArray &data)
{
    QList<Box> tracks;
    const Box moov = TopLevel(data, "moov");
    for (const Box &b : Children(data, moov.offset + 8, moov.offset + moov.size))
        if (b.type == "trak")
            tracks.append(b);
    return tracks;
}

Box SampleTable(const QByteArray &data, const Box &trak)
{
    return Find(data, Find(data, Find(data, trak, "mdia"), "minf"), "stbl");
}

// Format of the first sample entry of a track ("avc1", "tx3g" ...).
QByteArray SampleFormat(const QByteArray &data, const Box &trak)
{
    const Box stsd = Find(data, SampleTable(data, trak), "stsd");
    return stsd.size >= 24 ? data.mid(stsd.offset + 20, 4) : QByteArray();
}

Box TrackOfFormat(const QByteArray &data, const char *format)
{
    for (const Box &trak : Tracks(data))
        if (SampleFormat(data, trak) == format)
            return trak;
    return {};
}

// Sets every entry of a table box (version/flags, then a count at entryAt - 4,
// then 4-byte entries) to value.
void OverwriteEntries(QByteArray &data, const Box &box, qsizetype countAt, quint32 value)
{
    const quint32 count = ReadU32(data, box.offset + countAt);
    for (quint32 i = 0; i < count; ++i)
        WriteU32(data, box.offset + countAt + 4 + 4 * i, value);
}

// Empties every sample table and zeroes every duration: the tracks exist but
// hold no samples.
void EmptyAllTracks(QByteArray &data)
{
    const Box moov = TopLevel(data, "moov");
    WriteU32(data, Find(data, moov, "mvhd").offset + 24, 0);
    for (const Box &trak : Tracks(data)) {
        WriteU32(data, Find(data, trak, "tkhd").offset + 28, 0);
        WriteU32(data, Find(data, Find(data, trak, "mdia"), "mdhd").offset + 24, 0);
        const Box edts = Find(data, trak, "edts");
        if (edts.size)
            WriteU32(data, Find(data, edts, "elst").offset + 12, 0);
        const Box stbl = SampleTable(data, trak);
        for (const char *table : {"stts", "stsc", "stco", "stss", "ctts"}) {
            const Box b = Find(data, stbl, table);
            if (b.size)
                WriteU32(data, b.offset + 12, 0);
        }
        const Box stsz = Find(data, stbl, "stsz");
        WriteU32(data, stsz.offset + 12, 0);
        WriteU32(data, stsz.offset + 16, 0);
    }
}

// ftyp, free, an empty mdat and a moov without tracks: what FFmpeg writes for
// a recording of no frames.
const unsigned char kNoTracks[] = {
    0x00, 0x00, 0x00, 0x20, 'f',  't',  'y',  'p',  'i',  's',  'o',  'm',  0x00, 0x00, 0x02, 0x00, 'i',
    's',  'o',  'm',  'i',  's',  'o',  '2',  'a',  'v',  'c',  '1',  'm',  'p',  '4',  '1',  0x00, 0x00,
    0x00, 0x08, 'f',  'r',  'e',  'e',  0x00, 0x00, 0x00, 0x08, 'm',  'd',  'a',  't',  0x00, 0x00, 0x00,
    0x74, 'm',  'o',  'o',  'v',  0x00, 0x00, 0x00, 0x6c, 'm',  'v',  'h',  'd',  0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xe8, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02,
};

struct Case {
    const char *name;
    // Turns the bytes of a good recording into the damaged file's bytes;
    // null: the file is not written at all.
    std::function<QByteArray(const QByteArray &good)> make;
    // Part of the reason the open gives, in the words of the part that
    // refused (the probe, libavformat, GStreamer).
    const char *reason;
};

// Noise over every sample of the file: the header and the index are sound,
// the pictures do not decode.
QByteArray NoiseInMedia(const QByteArray &good)
{
    QByteArray bytes = good;
    const Box mdat = TopLevel(bytes, "mdat");
    QRandomGenerator random(20261221);
    for (qsizetype i = mdat.offset + 8; i < mdat.offset + mdat.size; ++i)
        bytes[i] = char(random.generate());
    return bytes;
}

const Case kCases[] = {
    {"cut in half", [](const QByteArray &good) { return good.left(good.size() / 2); },
     "Invalid data found when processing input"},
    {"moov never written", [](const QByteArray &good) { return good.left(TopLevel(good, "moov").offset); },
     "not a recording"},
    {"zero bytes", [](const QByteArray &) { return QByteArray(); }, "the file is empty"},
    {"random bytes",
     [](const QByteArray &) {
         QByteArray bytes(64 * 1024, '\0');
         QRandomGenerator random(20261221);
         for (char &b : bytes)
             b = char(random.generate());
         return bytes;
     },
     "not a recording"},
    {"no tracks",
     [](const QByteArray &) {
         return QByteArray(reinterpret_cast<const char *>(kNoTracks), sizeof kNoTracks);
     },
     "0 video streams"},
    {"tracks without samples",
     [](const QByteArray &good) {
         QByteArray bytes = good;
         EmptyAllTracks(bytes);
         return bytes;
     },
     "no playable streams"},
    {"missing file", nullptr, "cannot read the file"},
    {"data sample sizes beyond the file",
     [](const QByteArray &good) {
         QByteArray bytes = good;
         const Box stsz = Find(bytes, SampleTable(bytes, TrackOfFormat(bytes, "tx3g")), "stsz");
         OverwriteEntries(bytes, stsz, 16, 0x7ffffff0);
         return bytes;
     },
     "invalid"},
    {"data sample offsets beyond the file",
     [](const QByteArray &good) {
         QByteArray bytes = good;
         const Box stco = Find(bytes, SampleTable(bytes, TrackOfFormat(bytes, "tx3g")), "stco");
         OverwriteEntries(bytes, stco, 12, quint32(good.size() + 100000));
         return bytes;
     },
     "samples beyond the end"},
    {"video codec we cannot decode",
     [](const QByteArray &good) {
         QByteArray bytes = good;
         const Box stsd = Find(bytes, SampleTable(bytes, TrackOfFormat(bytes, "avc1")), "stsd");
         bytes.replace(stsd.offset + 20, 4, "qzx9");
         return bytes;
     },
     "video codec"},
    {"pictures that do not decode", NoiseInMedia, "No valid frames decoded"},
};

TEST(MediaDamagedInputTest, EachFailsToOpenQuickly)
{
    QTemporaryDir dir;
    const QString good = mediatest::MakeSample(dir.path(), "good",
                                               {"--seconds", "3", "--size", "320x240", "--layout", "single"})
                             .value(0);
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();
    ASSERT_TRUE(TopLevel(goodBytes, "moov").size > 0);
    ASSERT_TRUE(TrackOfFormat(goodBytes, "tx3g").size > 0);
    ASSERT_TRUE(TrackOfFormat(goodBytes, "avc1").size > 0);

    mediatest::CRecordingTarget target;
    CMediaEngine engine;
    engine.Attach(1, &target, nullptr);
    int index = 0;
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const QString path = QDir(dir.path()).filePath(QStringLiteral("damaged%1.MP4").arg(index++));
        if (c.make) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.make(goodBytes));
        }
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(engine.Open(path), 0);
        EXPECT_LT(timer.elapsed(), 3000);
        EXPECT_TRUE(engine.OpenError().contains(QLatin1String(c.reason))) << engine.OpenError().toStdString();
        EXPECT_EQ(engine.GetState(), -1);
        EXPECT_EQ(engine.GetDurationMs(), 0u);
    }
    // Still works.
    ASSERT_EQ(engine.Open(good), 1);
    EXPECT_TRUE(engine.OpenError().isEmpty());
    EXPECT_EQ(engine.Play(), 1);
}

} // namespace
