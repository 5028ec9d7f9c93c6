// The recordings make-sample writes, read back with libavformat and
// libavcodec: tracks, codecs, durations and the frame code of every picture.

#include "DataTrackFixtures.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/av/AvHandles.h"

#include <gtest/gtest.h>

namespace
{

// Owns the opened file through input; fmt only borrows from it and is null if opening failed. The
// members are initialised in declaration order, so input must stay declared before fmt. Stream
// pointers handed out are valid only while this object lives.
struct Input {
    platform::AvInputPtr input;
    AVFormatContext *fmt = nullptr;
    explicit Input(const QString &path)
        : input(platform::OpenAvInput(QFile::encodeName(path).constData())), fmt(input.get())
    {
    }
    // Returns the streams of one kind in file order, and an empty list if the file did not open.
    std::vector<const AVStream *> Streams(AVMediaType type) const
    {
        std::vector<const AVStream *> s;
        for (unsigned i = 0; fmt && i < fmt->nb_streams; ++i)
            if (fmt->streams[i]->codecpar->codec_type == type)
                s.push_back(fmt->streams[i]);
        return s;
    }
};

// Reads the frame code of a decoded picture (see docs/recording-format.md):
// the channel bit and the frame number.
std::pair<int, int> FrameCode(const AVFrame *f)
{
    // The code is a row of 17 equal cells, centred along the bottom edge. A 320x240 picture gives
    // cells 18 wide and 20 high, a left margin of 7 and the sampling row 230. Cell 0 is then read
    // at x = 16 and cell 16 at x = 304.
    const int bw = f->width / 17, h = std::max(12, f->height / 12);
    const int x0 = (f->width - 17 * bw) / 2, y = f->height - h / 2;
    int bits[17];
    // One luma value from the middle of each cell decides the bit, away from edges that
    // compression blurs. Rows are linesize bytes apart, which can be more than the width.
    for (int i = 0; i < 17; ++i)
        bits[i] = f->data[0][y * f->linesize[0] + x0 + i * bw + bw / 2] >= 128;
    int n = 0;
    // The 16 number bits come highest first: a row ending in 1, 0, 1 after zeros gives 5.
    for (int i = 1; i < 17; ++i)
        n = n * 2 + bits[i];
    return {bits[0], n};
}

// Decodes every picture of one video stream; returns the frame codes in order.
std::vector<std::pair<int, int>> DecodeCodes(const QString &path, int videoIndex)
{
    std::vector<std::pair<int, int>> codes;
    Input in(path);
    const auto videos = in.Streams(AVMEDIA_TYPE_VIDEO);
    // An empty result stands for a file that did not open or has too few video streams, so callers
    // check the count. videoIndex counts video streams only, while packets are matched by
    // st->index.
    if (!in.fmt || videoIndex >= int(videos.size()))
        return codes;
    const AVStream *st = videos[size_t(videoIndex)];
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    const platform::AvCodecPtr decoder(avcodec_alloc_context3(codec));
    const platform::AvPacketPtr packet(av_packet_alloc());
    const platform::AvFramePtr picture(av_frame_alloc());
    AVCodecContext *dec = decoder.get();
    AVPacket *pkt = packet.get();
    AVFrame *frame = picture.get();
    // Must come before avcodec_open2: it hands over the stream's setup data, which MP4 keeps
    // outside the H.264 packets.
    avcodec_parameters_to_context(dec, st->codecpar);
    EXPECT_EQ(avcodec_open2(dec, codec, nullptr), 0);
    auto drain = [&] {
        // A packet may yield no picture or several, so this takes whatever is ready. Each code is
        // read at once, because the next receive call reuses the frame.
        while (avcodec_receive_frame(dec, frame) == 0)
            codes.push_back(FrameCode(frame));
    };
    while (av_read_frame(in.fmt, pkt) >= 0) {
        if (pkt->stream_index == st->index) {
            avcodec_send_packet(dec, pkt);
            drain();
        }
        av_packet_unref(pkt);
    }
    // A null packet tells the decoder that the input has ended, and it gives out the pictures it
    // still holds. Without it the last ones could be missing from the list.
    avcodec_send_packet(dec, nullptr);
    drain();
    return codes;
}

class SampleFiles : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Every call needs its own name within a test, since the name is the subfolder the recording
    // goes to.
    QStringList Make(const QString &name, const QStringList &options)
    {
        return datatrack::MakeSample(m_dir.path() + "/" + name,
                                     QStringList{"--seconds", "2", "--size", "320x240"} + options);
    }
    QTemporaryDir m_dir;
};

TEST_F(SampleFiles, LayoutsAndAudioKindsGiveTheDocumentedTracks)
{
    const struct {
        QStringList options;
        int files;
        int videoTracks; // per file
        AVCodecID audio; // of the front file; AV_CODEC_ID_NONE = no audio track
        const char *brand;
    } cases[] = {
        {{"--layout", "separate"}, 2, 1, AV_CODEC_ID_AAC, "isom"},
        {{"--layout", "dual"}, 1, 2, AV_CODEC_ID_AAC, "isom"},
        {{"--layout", "single", "--audio", "pcm"}, 1, 1, AV_CODEC_ID_PCM_S16LE, "qt  "},
        {{"--layout", "dual", "--audio", "none"}, 1, 2, AV_CODEC_ID_NONE, "isom"},
    };
    int k = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QStringList files = Make(QString::number(k++), c.options);
        ASSERT_EQ(files.size(), c.files);
        for (int i = 0; i < files.size(); ++i) {
            Input in(files[i]);
            ASSERT_NE(in.fmt, nullptr);
            const AVDictionaryEntry *brand = av_dict_get(in.fmt->metadata, "major_brand", nullptr, 0);
            ASSERT_NE(brand, nullptr);
            EXPECT_STREQ(brand->value, c.brand);
            // The duration is in microseconds. The tolerance leaves room for audio that does not
            // end exactly at two seconds, as an AAC frame of 1024 samples lasts about 21 ms at
            // 48000 Hz.
            EXPECT_NEAR(double(in.fmt->duration) / AV_TIME_BASE, 2.0, 0.05);
            const auto video = in.Streams(AVMEDIA_TYPE_VIDEO);
            ASSERT_EQ(int(video.size()), c.videoTracks);
            for (const AVStream *v : video) {
                EXPECT_EQ(v->codecpar->codec_id, AV_CODEC_ID_H264);
                EXPECT_EQ(v->codecpar->width, 320);
                EXPECT_EQ(v->codecpar->height, 240);
                // Two seconds at 30 pictures a second.
                EXPECT_EQ(v->nb_frames, 60);
            }
            const auto audio = in.Streams(AVMEDIA_TYPE_AUDIO);
            if (i == 0 && c.audio != AV_CODEC_ID_NONE) {
                ASSERT_EQ(audio.size(), 1u);
                EXPECT_EQ(audio[0]->codecpar->codec_id, c.audio);
                EXPECT_EQ(audio[0]->codecpar->sample_rate, 48000);
            } else {
                EXPECT_TRUE(audio.empty()); // the rear file has no sound
            }
            // libavformat reports a tx3g text track as a subtitle stream.
            const auto data = in.Streams(AVMEDIA_TYPE_SUBTITLE);
            ASSERT_EQ(data.size(), 1u);
            EXPECT_EQ(data[0]->codecpar->codec_id, AV_CODEC_ID_MOV_TEXT);
            EXPECT_EQ(data[0]->codecpar->codec_tag, MKTAG('t', 'x', '3', 'g'));
            // At 90000 ticks a second the line times are whole numbers: 50 ms is 4500 ticks.
            EXPECT_EQ(data[0]->time_base.den, 90000);
            // A second's lines lie together: one chunk a second (and one for
            // the muxer's closing empty sample).
            const auto tables = datatrack::FindDataTrackTables(datatrack::ReadAll(files[i]));
            // Two seconds need two chunks, and the closing sample may add a third. A chunk for
            // each line would give more than twenty.
            EXPECT_GE(tables.chunkOffsets.size(), 2u);
            EXPECT_LE(tables.chunkOffsets.size(), 3u);
        }
    }
}

TEST_F(SampleFiles, EveryPictureCarriesItsChannelAndFrameNumber)
{
    const QStringList separate = Make("sep", {"--layout", "separate", "--audio", "none"});
    // A rate other than the default shows that numbering follows the pictures, not the time: 2 s
    // at 25 give 50 pictures.
    const QStringList dual = Make("dual", {"--layout", "dual", "--audio", "none", "--fps", "25"});
    ASSERT_EQ(separate.size(), 2);
    ASSERT_EQ(dual.size(), 1);
    const struct {
        QString path;
        int stream;
        int channel; // 0 front, 1 rear
        int frames;
    } cases[] = {
        {separate[0], 0, 0, 60},
        {separate[1], 0, 1, 60},
        {dual[0], 0, 0, 50},
        {dual[0], 1, 1, 50},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 stream %2").arg(QFileInfo(c.path).fileName()).arg(c.stream).toStdString());
        const auto codes = DecodeCodes(c.path, c.stream);
        // The exact count is asserted first, so the indexing below stays in range.
        ASSERT_EQ(int(codes.size()), c.frames);
        for (int n = 0; n < c.frames; ++n) {
            EXPECT_EQ(codes[size_t(n)].first, c.channel) << "frame " << n;
            // Numbers start at 0 in each stream, so one lost or repeated picture makes the
            // comparison fail from that point on.
            EXPECT_EQ(codes[size_t(n)].second, n);
        }
    }
}

} // namespace
