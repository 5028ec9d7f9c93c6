/*
 * Encodes drawn pictures and a test tone, adds timed text lines, and muxes them into one MP4 or
 * QuickTime file. Write gives the plan to a Muxer that lives for one file: Run adds the streams,
 * writes the header, then goes picture by picture, writing a second's text lines, each channel's
 * picture and the audio that keeps pace. Encoder output goes through Send and text through
 * WriteLine; both end in WriteCutting, which notes where a planned power loss falls. Streams must
 * exist before the header, and encoders are drained before the trailer. Shortening the file waits
 * until the Muxer is gone.
 */
#include "SampleRecordingWriter.h"

#include "platform/av/AvHandles.h"

#include <QFile>
#include <QLocale>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <thread>

namespace samples
{

namespace
{

using FormatPtr = platform::AvOutputPtr;
using CodecPtr = platform::AvCodecPtr;
using FramePtr = platform::AvFramePtr;
using PacketPtr = platform::AvPacketPtr;
using platform::SwsPtr;

QString AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// The tx3g sample description: default display flags, justification, colours,
// one style record and a font table naming one font.
const uint8_t kTextSampleEntry[] = {
    0x00, 0x00, 0x00, 0x00,                         // display flags
    0x01, 0xFF,                                     // horizontal, vertical justification
    0x00, 0x00, 0x00, 0x00,                         // background colour RGBA
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // default text box
    0x00, 0x00, 0x00, 0x00,                         // style: first and last character
    0x00, 0x01,                                     // style: font id
    0x00, 0x12,                                     // style: face flags, font size
    0xFF, 0xFF, 0xFF, 0xFF,                         // style: text colour RGBA
    0x00, 0x00, 0x00, 0x12, 'f',  't',  'a',  'b',  // font table box
    0x00, 0x01,                                     // one entry
    0x00, 0x01, 0x05, 'S',  'e',  'r',  'i',  'f',  // font 1: "Serif"
};

constexpr int kSampleRate = 48000;
// Samples in one audio frame. AAC codes 1024 at a time; PCM has no such limit and simply shares
// the figure.
constexpr int kAudioFrame = 1024;
constexpr AVRational kDataTimeBase{1, 90000}; // a coarser base makes the muxer pad with empty samples

// One camera's encoder with its reused picture buffer, colour converter and scene. The stream
// pointer is borrowed: the format context owns it.
struct VideoTrack {
    Channel channel;
    AVStream *stream = nullptr;
    CodecPtr codec;
    FramePtr frame;
    SwsPtr sws;
    std::unique_ptr<SampleScene> scene;
};

// Good for a single Run, since the sample counter, the cut state and the streams are not reset.
class Muxer
{
public:
    Muxer(const SampleFilePlan &plan) : m_plan(plan) {}

    bool Run(const QString &path, QString &error)
    {
        const char *format = m_plan.audio == AudioKind::Pcm ? "mov" : "mp4";
        AVFormatContext *raw = nullptr;
        const QByteArray file = QFile::encodeName(path);
        int rc = avformat_alloc_output_context2(&raw, nullptr, format, file.constData());
        // Handed over before the check, so the context is released on the error paths too.
        m_out.reset(raw);
        if (rc < 0 || !m_out)
            return Fail(error, QStringLiteral("cannot create the muxer"), rc);

        // The order of these calls is the track order in the file: video as listed in the plan,
        // then audio, then the text track.
        for (Channel c : m_plan.channels)
            if (!AddVideo(c, error))
                return false;
        if (m_plan.audio != AudioKind::None && !AddAudio(error))
            return false;
        if (!AddData(error))
            return false;

        // Opened only after every stream and encoder is set up, so a missing encoder is reported
        // before the file is touched.
        rc = avio_open(&m_out->pb, file.constData(), AVIO_FLAG_WRITE);
        if (rc < 0)
            return Fail(error, QStringLiteral("cannot write %1").arg(path), rc);
        // The muxer may replace the time bases asked for on the streams, so timestamps are
        // converted to the stream's own base only after this call.
        rc = avformat_write_header(m_out.get(), nullptr);
        if (rc < 0)
            return Fail(error, QStringLiteral("cannot start the file"), rc);

        m_packet.reset(av_packet_alloc());
        const int frames = m_plan.seconds * m_plan.fps;
        size_t nextLine = 0;
        // Once a cut offset is known the loop stops, but the picture in hand is finished first.
        // What that still writes lies behind the offset and goes when the file is shortened.
        for (int n = 0; n < frames && m_cutOffset < 0; ++n) {
            const int ms = int(qint64(n) * 1000 / m_plan.fps);
            // Set before anything of this picture is written, so the next packet of whichever
            // track comes first is the one cut. With cutAtMs 2500 at 30 fps that is from picture
            // 75 on.
            if (m_plan.cutAtMs >= 0 && ms >= m_plan.cutAtMs)
                m_cutPending = true;
            const QString clock =
                QLocale::c().toString(m_plan.clockStart.addMSecs(ms), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            const double speed = m_plan.speedKmh ? m_plan.speedKmh(ms) : 0.0;
            // The lines of a second are stored together, ahead of that
            // second's pictures: one chunk a second, so a reader fetches the
            // whole track in a few hundred disk requests. (Behind the
            // pictures, the muxer would end the text track with an empty
            // sample at every second.)
            if (n % m_plan.fps == 0) {
                // End of the second that starts here: picture 60 at 30 fps gives 3000, so the
                // lines before 3000 ms go out now. The lines must be sorted by time, because the
                // scan stops at the first later one.
                const qint64 untilMs = (qint64(n / m_plan.fps) + 1) * 1000;
                while (nextLine < m_plan.lines.size() && m_plan.lines[nextLine].timeMs < untilMs)
                    if (!WriteLine(nextLine++, error))
                        return false;
            }
            for (VideoTrack &v : m_video)
                if (!EncodeVideo(v, n, clock, speed, error))
                    return false;
            // Audio needed to cover this picture's end. At 30 fps picture 0 asks for 1600 samples,
            // which takes two frames of 1024; the 448 left over count towards picture 1.
            const qint64 untilSample = qint64(n + 1) * kSampleRate / m_plan.fps;
            while (m_audio && m_audioSamples < untilSample)
                if (!EncodeAudio(error))
                    return false;
        }
        // If the encoders held back all their packets after the cut time, the offset is still
        // unset here. The normal ending then runs, the first drained packet sets it, and the
        // trailer is cut off with the rest.
        if (m_cutOffset >= 0) {
            // The power went: what was written stays, the index never comes.
            avio_flush(m_out->pb);
            return true;
        }
        while (nextLine < m_plan.lines.size())
            if (!WriteLine(nextLine++, error))
                return false;
        // Encoders keep pictures back for lookahead and threading; without draining, the last ones
        // would be missing from the file.
        for (VideoTrack &v : m_video)
            if (!Drain(v.codec.get(), v.stream, nullptr, error))
                return false;
        if (m_audio) {
            while (m_audioSamples < qint64(m_plan.seconds) * kSampleRate)
                if (!EncodeAudio(error))
                    return false;
            if (!Drain(m_audio.get(), m_audioStream, nullptr, error))
                return false;
        }
        rc = av_write_trailer(m_out.get());
        if (rc < 0)
            return Fail(error, QStringLiteral("cannot finish the file"), rc);
        return true;
    }

private:
    // Returns false so that callers can report and leave in one statement. An rc of 0 means there
    // is no library error text to append.
    static bool Fail(QString &error, const QString &what, int rc)
    {
        error = rc < 0 ? QStringLiteral("%1: %2").arg(what, AvError(rc)) : what;
        return false;
    }

    // Builds one video track in a local VideoTrack and appends it only when complete; on an early
    // return its owned parts are released.
    bool AddVideo(Channel channel, QString &error)
    {
        const bool hevc = m_plan.codec == VideoCodec::H265;
        const char *encoder = hevc ? "libx265" : "libx264";
        const QString codecName = hevc ? QStringLiteral("H.265") : QStringLiteral("H.264");
        const AVCodec *codec = avcodec_find_encoder_by_name(encoder);
        if (!codec)
            return Fail(
                error,
                QStringLiteral("no %1 encoder (%2) in libavcodec").arg(codecName, QLatin1String(encoder)), 0);
        VideoTrack v;
        v.channel = channel;
        v.stream = avformat_new_stream(m_out.get(), nullptr);
        v.codec.reset(avcodec_alloc_context3(codec));
        if (!v.stream || !v.codec)
            return Fail(error, QStringLiteral("out of memory"), 0);
        AVCodecContext *c = v.codec.get();
        c->width = m_plan.width;
        c->height = m_plan.height;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick per picture, so the picture number serves directly as the timestamp.
        c->time_base = AVRational{1, m_plan.fps};
        c->framerate = AVRational{m_plan.fps, 1};
        c->gop_size = m_plan.fps; // a key frame every second, as recorders write
        // Without B-frames the pictures are stored in the order they are shown, and decode and
        // display times agree.
        c->max_b_frames = 0;
        // Every encoder thread holds frames of its own: a few threads keep two
        // 1080p encoders well below a gigabyte.
        const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
        c->thread_count = threads;
        // Has the parameter sets put into the codec's extradata, from where the muxer takes them
        // for the sample entry. The flag must be set before the encoder is opened.
        if (m_out->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        if (hevc) {
            // x265 keeps its own thread pool and prints its statistics itself.
            av_opt_set(c->priv_data, "x265-params",
                       QStringLiteral("pools=%1:log-level=error").arg(threads).toLatin1().constData(), 0);
        }
        // Constant rate: the peak equals the average and the buffer holds one second. 4000 kbit/s
        // gives 4,000,000 for all three. The kilobit figure must stay small enough for the buffer
        // size to fit an int.
        if (m_plan.bitrateKbps > 0) {
            c->bit_rate = qint64(m_plan.bitrateKbps) * 1000;
            c->rc_max_rate = c->bit_rate;
            c->rc_buffer_size = int(c->bit_rate);
            // Makes x264 signal a constant rate and fill up pictures that need fewer bits.
            if (!hevc)
                av_opt_set(c->priv_data, "nal-hrd", "cbr", 0);
        } else {
            // The two encoders' quality scales differ, so equal numbers would not mean equal
            // quality.
            av_opt_set(c->priv_data, "crf", hevc ? "28" : "23", 0);
        }
        int rc = avcodec_open2(c, codec, nullptr);
        if (rc < 0)
            return Fail(error, QStringLiteral("cannot open the %1 encoder").arg(codecName), rc);
        // Copied after opening, because the encoder fills in its extradata only then.
        avcodec_parameters_from_context(v.stream->codecpar, c);
        if (hevc) // the parameter sets in the sample entry only, as cameras write them
            v.stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
        v.stream->time_base = c->time_base;
        v.stream->avg_frame_rate = c->framerate;
        // One frame serves the whole track. Its format and size must be set before
        // av_frame_get_buffer, which works out the planes from them.
        v.frame.reset(av_frame_alloc());
        v.frame->format = c->pix_fmt;
        v.frame->width = c->width;
        v.frame->height = c->height;
        rc = av_frame_get_buffer(v.frame.get(), 0);
        if (rc < 0)
            return Fail(error, QStringLiteral("out of memory"), rc);
        // Source and target sizes are equal: this only converts the scene's BGRA pixels to the
        // planar format the encoder takes.
        v.sws.reset(sws_getContext(c->width, c->height, AV_PIX_FMT_BGRA, c->width, c->height,
                                   AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!v.sws)
            return Fail(error, QStringLiteral("cannot convert pictures"), 0);
        v.scene = std::make_unique<SampleScene>(c->width, c->height, channel);
        m_video.push_back(std::move(v));
        return true;
    }

    bool AddAudio(QString &error)
    {
        const bool pcm = m_plan.audio == AudioKind::Pcm;
        const AVCodec *codec = avcodec_find_encoder(pcm ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_AAC);
        if (!codec)
            return Fail(error, QStringLiteral("no audio encoder"), 0);
        m_audioStream = avformat_new_stream(m_out.get(), nullptr);
        m_audio.reset(avcodec_alloc_context3(codec));
        if (!m_audioStream || !m_audio)
            return Fail(error, QStringLiteral("out of memory"), 0);
        AVCodecContext *c = m_audio.get();
        // AAC takes planar floats, PCM interleaved 16-bit integers. With one channel both layouts
        // put all samples in the first plane, which EncodeAudio relies on.
        c->sample_fmt = pcm ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLTP;
        c->sample_rate = kSampleRate;
        av_channel_layout_default(&c->ch_layout, 1);
        c->bit_rate = pcm ? 0 : 64000;
        // One tick per sample, so the running sample count is the timestamp.
        c->time_base = AVRational{1, kSampleRate};
        if (m_out->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int rc = avcodec_open2(c, codec, nullptr);
        if (rc < 0)
            return Fail(error, QStringLiteral("cannot open the audio encoder"), rc);
        avcodec_parameters_from_context(m_audioStream->codecpar, c);
        m_audioStream->time_base = c->time_base;
        // Only the empty frame is made here; EncodeAudio gives it a new buffer each time.
        m_audioFrame.reset(av_frame_alloc());
        return true;
    }

    // The text track has no encoder, so its stream parameters are filled in by hand and WriteLine
    // builds the packets itself.
    bool AddData(QString &error)
    {
        m_dataStream = avformat_new_stream(m_out.get(), nullptr);
        if (!m_dataStream)
            return Fail(error, QStringLiteral("out of memory"), 0);
        AVCodecParameters *par = m_dataStream->codecpar;
        par->codec_type = AVMEDIA_TYPE_SUBTITLE;
        par->codec_id = AV_CODEC_ID_MOV_TEXT;
        par->codec_tag = MKTAG('t', 'x', '3', 'g');
        // Must come from libav's allocator, since the stream parameters take ownership and free
        // it. The zeroed padding after the data is required of extradata and is not counted in
        // extradata_size.
        par->extradata =
            static_cast<uint8_t *>(av_mallocz(sizeof kTextSampleEntry + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!par->extradata)
            return Fail(error, QStringLiteral("out of memory"), 0);
        memcpy(par->extradata, kTextSampleEntry, sizeof kTextSampleEntry);
        par->extradata_size = sizeof kTextSampleEntry;
        m_dataStream->time_base = kDataTimeBase;
        return true;
    }

    // Gives the encoder one frame and writes every packet it has ready, which may be none or
    // several. A null frame starts the final flush.
    bool Send(AVCodecContext *c, AVStream *st, AVFrame *frame, QString &error)
    {
        int rc = avcodec_send_frame(c, frame);
        // End of file here means the encoder was already flushed; the loop below then finds
        // nothing more to fetch.
        if (rc < 0 && rc != AVERROR_EOF)
            return Fail(error, QStringLiteral("encoding failed"), rc);
        for (;;) {
            rc = avcodec_receive_packet(c, m_packet.get());
            // The two normal ways out: the encoder wants another frame, or it has been flushed
            // completely.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return Fail(error, QStringLiteral("encoding failed"), rc);
            // From encoder ticks to the muxer's ticks. If the muxer settled on 1/15360, picture 1
            // at 1/30 becomes 512.
            av_packet_rescale_ts(m_packet.get(), c->time_base, st->time_base);
            m_packet->stream_index = st->index;
            // Written in the order produced: the muxer keeps each track's
            // samples in order and the file layout stays ours to choose.
            rc = WriteCutting(m_packet.get());
            // Comes before the error check, so the shared packet is empty again on either path.
            av_packet_unref(m_packet.get());
            if (rc < 0)
                return Fail(error, QStringLiteral("writing failed"), rc);
        }
    }

    // Ends the encoder's input; it accepts no further frames afterwards.
    bool Drain(AVCodecContext *c, AVStream *st, AVFrame *, QString &error)
    {
        return Send(c, st, nullptr, error);
    }

    bool EncodeVideo(VideoTrack &v, int n, const QString &clock, double speed, QString &error)
    {
        const QImage &image = v.scene->Render(n, m_plan.fps, clock, speed);
        // The encoder may still hold a reference to the previous picture's buffer. This moves to a
        // new buffer in that case, so drawing does not alter a picture still waiting to be
        // encoded.
        int rc = av_frame_make_writable(v.frame.get());
        if (rc < 0)
            return Fail(error, QStringLiteral("out of memory"), rc);
        const uint8_t *src[1] = {image.constBits()};
        const int stride[1] = {int(image.bytesPerLine())};
        sws_scale(v.sws.get(), src, stride, 0, image.height(), v.frame->data, v.frame->linesize);
        v.frame->pts = n;
        return Send(v.codec.get(), v.stream, v.frame.get(), error);
    }

    // A 1 kHz beep for the first 100 ms of every second, silence otherwise.
    bool EncodeAudio(QString &error)
    {
        AVCodecContext *c = m_audio.get();
        const qint64 total = qint64(m_plan.seconds) * kSampleRate;
        // The last frame may be short: 10 s are 480000 samples, that is 468 full frames and one of
        // 768.
        const int count = int(std::min<qint64>(kAudioFrame, total - m_audioSamples));
        if (count <= 0) {
            m_audioSamples = total;
            return true;
        }
        AVFrame *f = m_audioFrame.get();
        // Drops our hold on the last buffer, which the encoder may still be using. It also resets
        // the frame's fields, so format, count and layout are set again before a new buffer is
        // requested.
        av_frame_unref(f);
        f->format = c->sample_fmt;
        f->sample_rate = kSampleRate;
        f->nb_samples = count;
        av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
        int rc = av_frame_get_buffer(f, 0);
        if (rc < 0)
            return Fail(error, QStringLiteral("out of memory"), rc);
        for (int i = 0; i < count; ++i) {
            // Counted from the start of the recording, not of the frame, so the tone runs on
            // across frame borders without a click. One period is 48 samples, and the 16-bit peak
            // is 9830.
            const qint64 s = m_audioSamples + i;
            const bool beep = s % kSampleRate < kSampleRate / 10;
            const double v =
                beep ? 0.3 * std::sin(2 * std::numbers::pi * 1000.0 * double(s) / kSampleRate) : 0.0;
            if (c->sample_fmt == AV_SAMPLE_FMT_S16)
                reinterpret_cast<int16_t *>(f->data[0])[i] = int16_t(std::lround(v * 32767));
            else
                reinterpret_cast<float *>(f->data[0])[i] = float(v);
        }
        // Taken before the counter moves on: the timestamp is that of the frame's first sample.
        f->pts = m_audioSamples;
        m_audioSamples += count;
        return Send(c, m_audioStream, f, error);
    }

    // Writes one line as a text sample: a length of two bytes, high byte first, then the line's
    // bytes. A line of 300 bytes starts with 01 2C.
    bool WriteLine(size_t index, QString &error)
    {
        const DataLine &line = m_plan.lines[index];
        // The length field has 16 bits, so longer lines are cut at 65535 bytes.
        const int length = int(std::min<qsizetype>(line.bytes.size(), 0xFFFF));
        PacketPtr p(av_packet_alloc());
        int rc = av_new_packet(p.get(), 2 + length);
        if (rc < 0)
            return Fail(error, QStringLiteral("out of memory"), rc);
        p->data[0] = uint8_t(length >> 8);
        p->data[1] = uint8_t(length & 0xFF);
        memcpy(p->data + 2, line.bytes.constData(), size_t(length));
        const AVRational ms{1, 1000};
        const AVRational tb = m_dataStream->time_base;
        // A line lasts until the next one starts, and the last until the recording ends.
        const int endMs =
            index + 1 < m_plan.lines.size() ? m_plan.lines[index + 1].timeMs : m_plan.seconds * 1000;
        p->pts = p->dts = av_rescale_q(line.timeMs, ms, tb);
        // At least one tick, so lines that share a time do not get an empty duration.
        p->duration = std::max<int64_t>(1, av_rescale_q(endMs, ms, tb) - p->pts);
        // Each line can be read without the ones before it.
        p->flags |= AV_PKT_FLAG_KEY;
        p->stream_index = m_dataStream->index;
        rc = WriteCutting(p.get());
        if (rc < 0)
            return Fail(error, QStringLiteral("writing the data track failed"), rc);
        return true;
    }

public:
    // Where the file ends when the power is lost; -1 while it is not.
    qint64 CutOffset() const { return m_cutOffset; }

private:
    // Writes a packet; the first one written once the power is lost is the
    // one the loss cuts in the middle.
    int WriteCutting(AVPacket *packet)
    {
        // The position is taken only for the first packet after the loss; -1 tells the code below
        // to leave the offset alone. avio_tell counts bytes still in the write buffer too.
        const qint64 before = m_cutPending && m_cutOffset < 0 ? avio_tell(m_out->pb) : -1;
        const int rc = av_write_frame(m_out.get(), packet);
        // Half of what the packet added: a start at 10000 and 3000 bytes written give 11500. At
        // least one byte is kept, and a failed write sets no offset.
        if (before >= 0 && rc >= 0)
            m_cutOffset = before + std::max<qint64>(1, (avio_tell(m_out->pb) - before) / 2);
        return rc;
    }

    // Held by reference, so the caller's plan must outlive the Muxer.
    const SampleFilePlan &m_plan;
    FormatPtr m_out;
    bool m_cutPending = false;
    qint64 m_cutOffset = -1;
    std::vector<VideoTrack> m_video;
    CodecPtr m_audio;
    AVStream *m_audioStream = nullptr;
    FramePtr m_audioFrame;
    // Samples handed to the encoder so far, which is also the next audio timestamp.
    qint64 m_audioSamples = 0;
    AVStream *m_dataStream = nullptr;
    // Shared by all encoders in Send, and empty between uses.
    PacketPtr m_packet;
};

} // namespace

bool SampleRecordingWriter::Write(const QString &path, const SampleFilePlan &plan, QString &error)
{
    bool ok = false;
    qint64 cut = -1;
    {
        // The inner block destroys the Muxer before the file is resized or removed, so the offset
        // has to be copied out first.
        Muxer muxer(plan);
        ok = muxer.Run(path, error);
        cut = muxer.CutOffset();
    }
    // No offset counts as a failure. cutAtMs must therefore not lie after the last picture's time,
    // which is 9966 ms for 10 s at 30 fps.
    if (ok && plan.cutAtMs >= 0) {
        QFile file(path);
        ok = cut > 0 && file.resize(cut);
        if (!ok)
            error = QStringLiteral("cannot cut %1 short").arg(path);
    }
    // Applies to every failure, including those before the file was opened, so a file already at
    // this path is removed as well.
    if (!ok)
        QFile::remove(path);
    return ok;
}

} // namespace samples
