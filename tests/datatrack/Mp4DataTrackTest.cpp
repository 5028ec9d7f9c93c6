// The data track read from the moov box alone (CMp4DataTrack, what the
// command line uses) against the demuxer-built reader of the player: the same
// lines at the same times, the same results on damaged samples, and the
// movie's duration as the demuxer reports it.
#include "DataTrackFixtures.h"

#include "datatrack/CDataTrackReader.h"
#include "datatrack/CMp4DataTrack.h"

#include <QTemporaryDir>

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

using datatrack::CDataTrackReader;
using datatrack::CMp4DataTrack;

namespace
{

struct Read {
    int result;
    int timeMs;
    QByteArray line;
    bool operator==(const Read &o) const
    {
        return result == o.result && timeMs == o.timeMs && line == o.line;
    }
};

template <typename Reader> std::vector<Read> ReadAll(Reader &reader)
{
    std::vector<Read> reads;
    QByteArray line;
    int timeMs = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        const int r = reader.ReadLine(line, timeMs);
        reads.push_back(
            {r, r == CDataTrackReader::kLine ? timeMs : 0, r == CDataTrackReader::kLine ? line : ""});
        if (r == CDataTrackReader::kEndOfTrack)
            break;
    }
    return reads;
}

std::int64_t DemuxerDurationMs(const QString &path)
{
    AVFormatContext *fmt = nullptr;
    if (avformat_open_input(&fmt, QFile::encodeName(path).constData(), av_find_input_format("mov"), nullptr) <
        0)
        return -1;
    const std::int64_t ms = fmt->duration > 0 ? av_rescale(fmt->duration, 1000, AV_TIME_BASE) : 0;
    avformat_close_input(&fmt);
    return ms;
}

void ExpectSameAsReader(const QString &path)
{
    SCOPED_TRACE(path.toStdString());
    CDataTrackReader reader;
    ASSERT_TRUE(reader.Open(path));
    CMp4DataTrack track;
    QString error;
    ASSERT_TRUE(track.Open(path, error)) << error.toStdString();
    ASSERT_TRUE(track.HasDataTrack());
    EXPECT_TRUE(track.PlainTiming());
    EXPECT_EQ(track.DurationMs(), DemuxerDurationMs(path));
    const std::vector<Read> expected = ReadAll(reader);
    const std::vector<Read> got = ReadAll(track);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "read " << i;
}

// The offset of the edit list of the data track (the last track written).
qsizetype LastEditList(const QByteArray &bytes)
{
    return bytes.lastIndexOf("elst");
}

class Mp4DataTrack : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    int made = 0;
    QString Make(const QStringList &options)
    {
        return datatrack::MakeSample(dir.filePath(QString::number(made++)),
                                     QStringList{"--seconds", "3", "--size", "160x120"} + options)
            .value(0);
    }
};

TEST_F(Mp4DataTrack, EveryLayoutReadsAsThePlayersReader)
{
    const QStringList cases[] = {
        {},
        {"--layout", "dual", "--audio", "pcm", "--pulse"},
        {"--layout", "single", "--audio", "none", "--no-gps"},
        {"--codec", "h265", "--kind", "event"},
        {"--bitrate", "500", "--fps", "10", "--seconds", "7"},
    };
    for (const QStringList &options : cases) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const QString file = Make(options);
        ASSERT_FALSE(file.isEmpty());
        ExpectSameAsReader(file);
    }
}

TEST_F(Mp4DataTrack, AnEditListCutsAsTheDemuxerDoesOrIsLeftToIt)
{
    const QString file = Make({"--layout", "single"});
    ASSERT_FALSE(file.isEmpty());
    QByteArray bytes = datatrack::ReadAll(file);
    const qsizetype elst = LastEditList(bytes);
    ASSERT_GT(elst, 0);
    // One entry: duration (movie time scale), media time (track time scale).
    const qsizetype entry = elst + 4 + 4 + 4;
    struct Edit {
        quint32 duration;
        qint32 mediaTime;
    };
    for (const Edit e : {Edit{2000, 0}, Edit{1000, 0}, Edit{2000, 1000}, Edit{1500, 45000}}) {
        SCOPED_TRACE(testing::Message() << e.duration << " from " << e.mediaTime);
        QByteArray edited = bytes;
        qToBigEndian<quint32>(e.duration, edited.data() + entry);
        qToBigEndian<qint32>(e.mediaTime, edited.data() + entry + 4);
        const QString path = dir.filePath("edited.MP4");
        ASSERT_TRUE(datatrack::WriteAll(path, edited));
        CMp4DataTrack track;
        QString error;
        ASSERT_TRUE(track.Open(path, error));
        EXPECT_EQ(track.PlainTiming(), e.mediaTime == 0);
        if (track.PlainTiming())
            ExpectSameAsReader(path);
    }
}

TEST_F(Mp4DataTrack, DamagedSamplesAndIndexesFailAsTheReaderDoes)
{
    const QString file = Make({"--layout", "single", "--audio", "none"});
    ASSERT_FALSE(file.isEmpty());
    const QByteArray bytes = datatrack::ReadAll(file);

    // The file cut inside its samples, before the index (at the end): no
    // index, no recording.
    const QString cut = dir.filePath("cut.MP4");
    ASSERT_TRUE(datatrack::WriteAll(cut, bytes.left(bytes.indexOf("moov") - 100)));
    CMp4DataTrack track;
    QString error;
    EXPECT_FALSE(track.Open(cut, error));
    EXPECT_TRUE(error.contains("not a recording")) << error.toStdString();

    // Sample sizes past the end of the file and absurd counts are read as
    // the reader reads them, without reading or holding more than the file.
    QByteArray huge = bytes;
    const qsizetype stsz = huge.lastIndexOf("stsz");
    ASSERT_GT(stsz, 0);
    qToBigEndian<quint32>(0x7FFFFFF0u, huge.data() + stsz + 8); // one size for every sample
    qToBigEndian<quint32>(0xFFFFFFFFu, huge.data() + stsz + 12);
    const QString absurd = dir.filePath("absurd.MP4");
    ASSERT_TRUE(datatrack::WriteAll(absurd, huge));
    ASSERT_TRUE(track.Open(absurd, error)) << error.toStdString();
    const std::vector<Read> reads = ReadAll(track);
    EXPECT_LT(reads.size(), 100u);
    EXPECT_EQ(reads.back().result, CDataTrackReader::kEndOfTrack);
    EXPECT_TRUE(std::all_of(reads.begin(), reads.end() - 1,
                            [](const Read &r) { return r.result == CDataTrackReader::kFailed; }));

    // One byte for every sample and a single run of 2^32 - 1 samples a
    // chunk: no more samples than the media data holds bytes, walked without
    // a list of them; those inside the edit fail, the rest are cut by it.
    QByteArray tiny = bytes;
    const qsizetype stsc = tiny.lastIndexOf("stsc");
    ASSERT_GT(stsc, 0);
    qToBigEndian<quint32>(1u, tiny.data() + stsz + 8);
    qToBigEndian<quint32>(0xFFFFFFFFu, tiny.data() + stsz + 12);
    qToBigEndian<quint32>(1u, tiny.data() + stsc + 8);              // one run
    qToBigEndian<quint32>(0xFFFFFFFFu, tiny.data() + stsc + 8 + 8); // of this many samples a chunk
    const QString oneByte = dir.filePath("one-byte.MP4");
    ASSERT_TRUE(datatrack::WriteAll(oneByte, tiny));
    ASSERT_TRUE(track.Open(oneByte, error)) << error.toStdString();
    QByteArray line;
    int timeMs = 0;
    qsizetype failed = 0, lines = 0;
    for (int r;
         (r = track.ReadLine(line, timeMs)) != CDataTrackReader::kEndOfTrack && failed <= tiny.size();) {
        failed += r == CDataTrackReader::kFailed;
        lines += r == CDataTrackReader::kLine;
    }
    EXPECT_GT(failed, 10);
    EXPECT_LE(failed, tiny.size() + 1);
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(track.ReadLine(line, timeMs), CDataTrackReader::kEndOfTrack);
}

} // namespace
