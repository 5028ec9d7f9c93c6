/*
 * Checks the data-track reader against generated recordings: its lines and times are compared with
 * a packet-by-packet read through libavformat, with the fixed schedule of the generated lines, and
 * with copies whose sample tables were patched. The recordings are made once for the whole suite
 * and shared. A test that needs a damaged file changes a copy in memory and writes it under a
 * scratch name in the same folder, so the shared recordings stay as generated for the tests that
 * follow. ReadWithReader and ReadWithDemuxer both reduce a track to a list of times and bytes,
 * which makes their results directly comparable.
 */
#include "DataTrackFixtures.h"

#include "drivingdata/CV900Parser.h"
#include "datatrack/CDataTrackReader.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>

#include "platform/av/AvHandles.h"

#include <gtest/gtest.h>

using datatrack::CDataTrackReader;

namespace
{

struct Line {
    int timeMs;
    QByteArray bytes;
    bool operator==(const Line &o) const { return timeMs == o.timeMs && bytes == o.bytes; }
};

// Reads up to kEndOfTrack and keeps only the good lines. Failed samples are counted if the caller
// passes a counter; otherwise they show up only as lines missing from the result. A failed Open is
// recorded but does not stop the function, which relies on ReadLine reporting the end of the track
// on a reader that is not open.
std::vector<Line> ReadWithReader(const QString &path, int *failures = nullptr)
{
    std::vector<Line> lines;
    CDataTrackReader reader;
    EXPECT_TRUE(reader.Open(path));
    QByteArray line;
    int timeMs = 0, calls = 0;
    for (int r; (r = reader.ReadLine(line, timeMs)) != CDataTrackReader::kEndOfTrack;) {
        if (r == CDataTrackReader::kLine)
            lines.push_back({timeMs, line});
        else if (failures)
            ++*failures;
        // Stops a reader that keeps returning the same sample, which would otherwise hang the
        // test. With 10 samples, the twelfth result that is not the end of the track breaks the
        // loop.
        if (++calls > reader.SampleCount() + 1) {
            ADD_FAILURE() << "the reader does not move on";
            break;
        }
    }
    return lines;
}

// The same track read the slow, independent way: demuxing every packet.
std::vector<Line> ReadWithDemuxer(const QString &path)
{
    std::vector<Line> lines;
    const platform::AvInputPtr input = platform::OpenAvInput(QFile::encodeName(path).constData());
    if (!input) {
        ADD_FAILURE() << "demuxer cannot open " << path.toStdString();
        return lines;
    }
    AVFormatContext *fmt = input.get();
    int index = -1;
    // If no stream matches, index stays -1, the read loop is skipped and the result is empty, so
    // callers must check for that before comparing.
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (fmt->streams[i]->codecpar->codec_id == AV_CODEC_ID_MOV_TEXT)
            index = int(i);
    const platform::AvPacketPtr packet(av_packet_alloc());
    AVPacket *pkt = packet.get();
    while (index >= 0 && av_read_frame(fmt, pkt) >= 0) {
        // A text sample starts with a two-byte length, so a packet of two bytes or fewer holds no
        // line.
        if (pkt->stream_index == index && pkt->size > 2) {
            // The length is big-endian: the bytes 00 04 announce a line of four bytes, which
            // starts right after them.
            const int n = (pkt->data[0] << 8) | pkt->data[1];
            const AVStream *st = fmt->streams[index];
            // Converts stream ticks to milliseconds: with a time base of 1/90000, a pts of 9000
            // becomes 100.
            lines.push_back({int(av_rescale_q(pkt->pts, st->time_base, AVRational{1, 1000})),
                             QByteArray(reinterpret_cast<const char *>(pkt->data) + 2, n)});
        }
        av_packet_unref(pkt);
    }
    return lines;
}

// The size field of the last sample that holds a line (the muxer ends a text
// track with an empty sample that readers never see).
qsizetype LastLineSize(const QByteArray &file, const datatrack::DataTrackTables &tables)
{
    // Searches from the back and returns the file offset of the size field, not the size itself,
    // so that a test can overwrite it. The table must not be empty, because the fallback below
    // takes its first element; callers assert this first.
    for (auto it = tables.sampleSizes.rbegin(); it != tables.sampleSizes.rend(); ++it)
        if (qFromBigEndian<quint32>(file.constData() + *it) > 2)
            return *it;
    ADD_FAILURE() << "no line in the sample size table";
    return tables.sampleSizes.front();
}

class DataTrackReader : public ::testing::Test
{
protected:
    // Runs once before the first test, because generating recordings for every test would repeat
    // the same work. The results are static, since googletest builds a new fixture object for each
    // test.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_separate =
            datatrack::MakeSample(s_dir->path() + "/sep", {"--seconds", "7", "--size", "320x240", "--pulse"});
        s_dual = datatrack::MakeSample(s_dir->path() + "/dual", {"--seconds", "2", "--size", "320x240",
                                                                 "--layout", "dual", "--audio", "pcm"});
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder with the recordings and scratch
        // files.
        delete s_dir;
        s_dir = nullptr;
    }
    // value(0) yields an empty string when generation failed, where an index access would be out
    // of range.
    QString Front() const { return s_separate.value(0); }
    QString Scratch(const QString &name) const { return s_dir->path() + "/" + name; }

    static QTemporaryDir *s_dir;
    static QStringList s_separate, s_dual;
};
QTemporaryDir *DataTrackReader::s_dir = nullptr;
QStringList DataTrackReader::s_separate, DataTrackReader::s_dual;

TEST_F(DataTrackReader, ReadsEveryLineWithItsTimeAsTheDemuxerSeesIt)
{
    for (const QString &path : {Front(), s_separate.value(1), s_dual.value(0)}) {
        SCOPED_TRACE(path.toStdString());
        const auto lines = ReadWithReader(path);
        const auto reference = ReadWithDemuxer(path);
        // Two empty lists would compare equal, so the reference must hold something for the
        // comparison to mean anything.
        ASSERT_FALSE(reference.empty());
        EXPECT_TRUE(lines == reference);
    }
}

TEST_F(DataTrackReader, LinesComeAtTheDocumentedTimes)
{
    // 7 s: 70 G-sensor lines every 100 ms, an RMC sentence at s*1000+50, a
    // pulse line at s*1000+550.
    const auto lines = ReadWithReader(Front());
    ASSERT_EQ(lines.size(), 70u + 7u + 7u);
    int g = 0, rmc = 0, pulse = 0;
    for (const Line &l : lines) {
        // The first byte tells the kind of line. Each kind has its own counter, so times are
        // checked within a kind whatever the order between kinds: the third 'G' line must come at
        // 2 * 1000 + 50 = 2050 ms.
        switch (l.bytes.at(0)) {
        case 'M':
            EXPECT_EQ(l.timeMs, g++ * 100);
            EXPECT_EQ(l.bytes.size(), 4);
            break;
        case 'G':
            EXPECT_EQ(l.timeMs, rmc++ * 1000 + 50);
            EXPECT_TRUE(l.bytes.startsWith("G$GPRMC,"));
            break;
        case 'P':
            EXPECT_EQ(l.timeMs, pulse++ * 1000 + 550);
            EXPECT_EQ(l.bytes.size(), 22);
            break;
        default:
            ADD_FAILURE() << "unexpected line " << l.bytes.toHex().constData();
        }
    }
}

TEST_F(DataTrackReader, ZeroBytesOfGSensorLinesSurvive)
{
    // The pothole at 5.5 s saturates Z (0x00); the rebound at 5.6 s reads 0xFF.
    const auto lines = ReadWithReader(Front());
    std::map<int, QByteArray> g;
    for (const Line &l : lines)
        if (l.bytes.startsWith('M'))
            g[l.timeMs] = l.bytes;
    // Presence is asserted before the lookup because operator[] on a map inserts an empty array
    // for a missing key, and at(3) needs four bytes.
    ASSERT_EQ(g.count(5500), 1u);
    EXPECT_EQ(g[5500].size(), 4);
    // Z is the last of the four bytes. Handling the line as a zero-terminated string would drop it
    // and leave three. The cast matters because char may be signed, and 0xFF would then compare as
    // -1.
    EXPECT_EQ(quint8(g[5500].at(3)), 0x00);
    EXPECT_EQ(quint8(g[5600].at(3)), 0xFF);

    drivingdata::CV900Parser parser;
    ASSERT_NE(parser.ParseLine(5500, g[5500]), 0);
    EXPECT_EQ(parser.CurrentSample().z, 640);
}

TEST_F(DataTrackReader, RmcSentencesCarryValidChecksums)
{
    for (const Line &l : ReadWithReader(Front())) {
        if (!l.bytes.startsWith('G'))
            continue;
        const qsizetype star = l.bytes.indexOf('*');
        ASSERT_GT(star, 2);
        quint8 sum = 0;
        // The checksum is the XOR of the characters between '$' and '*'. Index 0 is the line's own
        // 'G' and index 1 the '$', so the sum starts at 2. After the letters GPRMC it stands at
        // 0x4B.
        for (qsizetype i = 2; i < star; ++i)
            sum ^= quint8(l.bytes.at(i));
        EXPECT_EQ(l.bytes.mid(star + 1).toUInt(nullptr, 16), sum) << l.bytes.constData();
    }
}

TEST_F(DataTrackReader, RewindStartsOverAndEndRepeats)
{
    CDataTrackReader reader;
    ASSERT_TRUE(reader.Open(Front()));
    QByteArray first, line;
    int t = -1;
    ASSERT_EQ(reader.ReadLine(first, t), CDataTrackReader::kLine);
    while (reader.ReadLine(line, t) != CDataTrackReader::kEndOfTrack) {
    }
    // The end is a lasting state: another call reports it again, and the position stays at
    // SampleCount() until Rewind.
    EXPECT_EQ(reader.ReadLine(line, t), CDataTrackReader::kEndOfTrack);
    EXPECT_EQ(reader.NextSample(), reader.SampleCount());
    reader.Rewind();
    ASSERT_EQ(reader.ReadLine(line, t), CDataTrackReader::kLine);
    EXPECT_EQ(line, first);
    EXPECT_EQ(t, 0);
}

TEST_F(DataTrackReader, SamplesOutsideTheFileFailOneByOneAndReadingGoesOn)
{
    const QByteArray original = datatrack::ReadAll(Front());
    const auto tables = datatrack::FindDataTrackTables(original);
    ASSERT_GE(tables.chunkOffsets.size(), 2u);
    ASSERT_FALSE(tables.sampleSizes.empty());
    const auto good = ReadWithReader(Front());
    const qsizetype lastLine = LastLineSize(original, tables);

    struct Case {
        const char *what;
        std::function<void(QByteArray &)> patch;
        // Zero means that the number of lost lines is not checked for this case, only that at
        // least one sample failed.
        size_t linesLost;
    } cases[] = {
        {"last sample's size runs past the end",
         [&](QByteArray &f) { datatrack::Put32(f, lastLine, 0x3FFFFFF0); }, 1},
        {"last sample's size just one byte past the end",
         [&](QByteArray &f) { datatrack::Put32(f, lastLine, quint32(f.size())); }, 1},
        {"a chunk offset beyond the file",
         [&](QByteArray &f) { datatrack::Put32(f, tables.chunkOffsets[1], 0xFFFFFF00u); }, 0},
        {"every chunk offset beyond the file",
         [&](QByteArray &f) {
             for (qsizetype at : tables.chunkOffsets)
                 datatrack::Put32(f, at, quint32(f.size()) + 1);
         },
         good.size()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case patches a fresh copy. The patches overwrite four bytes in place, so the field
        // offsets found in the original hold for the copy too.
        QByteArray file = original;
        c.patch(file);
        const QString path = Scratch("hostile.MP4");
        ASSERT_TRUE(datatrack::WriteAll(path, file));
        int failures = 0;
        const auto lines = ReadWithReader(path, &failures);
        EXPECT_GT(failures, 0);
        if (c.linesLost) {
            EXPECT_EQ(lines.size(), good.size() - c.linesLost);
        }
        // What was read is what the file holds, in order.
        size_t j = 0;
        // j only moves forward through the good lines, so a changed or out-of-order line runs it
        // to the end and fails. With good lines A, B, C and read lines A, C, it steps from 0 to 2.
        for (const Line &l : lines) {
            while (j < good.size() && !(good[j] == l))
                ++j;
            EXPECT_LT(j, good.size()) << "line at " << l.timeMs << " was not in the file";
        }
    }
}

TEST_F(DataTrackReader, FilesThatAreNoRecordingDoNotOpen)
{
    const QByteArray original = datatrack::ReadAll(Front());
    // This finds the box type, which follows the four-byte size. Cutting at moov - 4 therefore
    // ends the file right before the box.
    const qsizetype moov = original.indexOf("moov");
    ASSERT_GT(moov, 8);
    QByteArray random(4096, 0);
    // A fixed formula gives the same bytes on every run, starting with 13 and 151, so a failure
    // can be repeated.
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    // The same file with its text track's sample entry renamed: no data track.
    QByteArray unknown = original;
    const auto stbl = datatrack::DataTrackTable(unknown);
    ASSERT_TRUE(stbl.has_value());
    // The search starts at the data track's own sample table, so an equal byte sequence earlier in
    // the file is not hit. The new name has the same length, which keeps all box sizes and offsets
    // valid.
    const qsizetype entry = unknown.indexOf("tx3g", stbl->offset);
    ASSERT_GT(entry, 0);
    unknown.replace(entry, 4, "xyz1");

    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty.MP4", {}},
        {"random.MP4", random},
        {"cut-in-half.MP4", original.left(original.size() / 2)},
        {"no-moov.MP4", original.left(moov - 4)},
        {"no-data-track.MP4", unknown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(datatrack::WriteAll(Scratch(c.name), c.bytes));
        CDataTrackReader reader;
        EXPECT_FALSE(reader.Open(Scratch(c.name)));
        EXPECT_FALSE(reader.IsOpen());
        QByteArray line;
        int t = 0;
        EXPECT_EQ(reader.ReadLine(line, t), CDataTrackReader::kEndOfTrack);
    }
    CDataTrackReader reader;
    EXPECT_FALSE(reader.Open(Scratch("missing.MP4")));
    EXPECT_FALSE(reader.Open(s_dir->path())); // a folder
}

TEST_F(DataTrackReader, LongSampleIsCutAt1023Bytes)
{
    QByteArray file = datatrack::ReadAll(Front());
    const auto tables = datatrack::FindDataTrackTables(file);
    ASSERT_FALSE(tables.sampleSizes.empty());
    // Move the chunk of the last line to the end of the file, the line grown
    // to 2000 bytes (declared length and sample size alike).
    ASSERT_EQ(tables.chunkOfSample.size(), tables.sampleSizes.size());
    const qsizetype size = LastLineSize(file, tables);
    // Turns the offset of the size field back into a sample number, which indexes chunkOfSample as
    // well.
    const size_t index = size_t(std::find(tables.sampleSizes.begin(), tables.sampleSizes.end(), size) -
                                tables.sampleSizes.begin());
    const size_t chunk = tables.chunkOfSample[index];
    qsizetype before = 0; // bytes of the chunk's earlier samples
    // Samples of a chunk lie back to back and only the chunk's start is stored, so a sample's
    // position is that start plus the sizes before it.
    for (size_t i = 0; i < index; ++i)
        if (tables.chunkOfSample[i] == chunk)
            before += qFromBigEndian<quint32>(file.constData() + tables.sampleSizes[i]);
    const qsizetype chunkStart = qFromBigEndian<quint32>(file.constData() + tables.chunkOffsets[chunk]);
    // The earlier samples move along with the line. Without them the shifted chunk offset would
    // make them read the wrong bytes.
    QByteArray block = file.mid(chunkStart, before);
    // 2000 is 0x07D0, so the length prefix becomes the bytes 07 D0.
    block.append(char(2000 >> 8)).append(char(2000 & 0xFF)).append(QByteArray(2000, 'x'));
    const qsizetype blockAt = file.size();
    file.append(block);
    datatrack::Put32(file, tables.chunkOffsets[chunk], quint32(blockAt));
    // The sample size counts the two prefix bytes as well, hence 2002. The patched offset and size
    // must agree with the appended block.
    datatrack::Put32(file, size, quint32(2 + 2000));
    const QString path = Scratch("long.MP4");
    ASSERT_TRUE(datatrack::WriteAll(path, file));
    CDataTrackReader reader;
    ASSERT_TRUE(reader.Open(path));
    QByteArray line, last;
    int t = 0;
    for (int r; (r = reader.ReadLine(line, t)) != CDataTrackReader::kEndOfTrack;)
        if (r == CDataTrackReader::kLine)
            last = line;
    EXPECT_EQ(last.size(), CDataTrackReader::kMaxLine);
    EXPECT_EQ(last, QByteArray(CDataTrackReader::kMaxLine, 'x'));
}

} // namespace
