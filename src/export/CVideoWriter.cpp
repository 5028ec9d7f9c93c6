/*
 * Writes a time range of a recording as an MP4 with H.264 pictures and, where possible, AAC sound.
 * Write sets up decoders, encoders and muxer, then takes one front picture at a time, places the
 * rear picture in it, blends the telemetry layer over it and encodes it. SoundTrack runs beside
 * that loop and is pumped up to each picture's time, while Drain moves the packets of both
 * encoders into the shared muxer. Decoded times are media times of the recording; they become
 * relative to the start of the range only as encoder timestamps. Both output streams must exist
 * before the header is written, and both encoders must be flushed before the trailer.
 */
#include "export/CVideoWriter.h"

#include "export/AvRecording.h"
#include "export/CTelemetryOverlay.h"
#include "export/CVideoDecoder.h"

#include <QFile>
#include <QPainter>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace exporting
{

namespace
{

constexpr AVRational kMs{1, 1000};

// Writes an encoder's packets to the muxer. A packet without a duration gets
// one frame's (the last picture would otherwise end the track as it starts).
int Drain(AVCodecContext *encoder, AVFormatContext *out, AVStream *stream, AVPacket *packet)
{
    // One frame in encoder units: 30 fps in a millisecond time base gives 33. An encoder without a
    // frame rate, such as the sound's, gets 0.
    const std::int64_t frame =
        encoder->framerate.num > 0 ? av_rescale_q(1, av_inv_q(encoder->framerate), encoder->time_base) : 0;
    for (;;) {
        int rc = avcodec_receive_packet(encoder, packet);
        // Neither code is a failure: the encoder wants more input, or it has been flushed to its
        // end.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return 0;
        if (rc < 0)
            return rc;
        if (packet->duration <= 0)
            packet->duration = frame;
        // The stream's time base is read for each packet because writing the header may change it.
        // At 1/90000, 40 ms become 3600. The duration is filled in before this, as it is rescaled
        // too.
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the same one
        // serves the next round.
        rc = av_interleaved_write_frame(out, packet);
        if (rc < 0)
            return rc;
    }
}

// The front recording's sound from the start on, decoded and encoded again as
// AAC, handed over in step with the pictures.
class SoundTrack
{
public:
    // False when the recording has no sound it can carry over (the video is
    // then silent); a hard failure sets error.
    bool Open(const QString &file, std::int64_t fromMs, std::int64_t toMs, AVFormatContext *out,
              QString &error)
    {
        // The reason is dropped: a recording that gives no sound only makes the video silent.
        QString ignored;
        m_in = OpenRecording(file, ignored);
        if (!m_in)
            return false;
        // The first audio stream is kept; all others, further audio streams included, are
        // discarded so that reading skips their packets.
        for (unsigned i = 0; i < m_in->nb_streams; ++i)
            if (m_in->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !m_stream)
                m_stream = m_in->streams[i];
            else
                m_in->streams[i]->discard = AVDISCARD_ALL;
        if (!m_stream)
            return false;
        const AVCodec *decoder = avcodec_find_decoder(m_stream->codecpar->codec_id);
        m_decoder.reset(decoder ? avcodec_alloc_context3(decoder) : nullptr);
        if (!m_decoder || avcodec_parameters_to_context(m_decoder.get(), m_stream->codecpar) < 0 ||
            avcodec_open2(m_decoder.get(), decoder, nullptr) < 0)
            return false;
        // These are the layouts Store can turn into planar floats; any other leaves the video
        // silent.
        const AVSampleFormat format = m_decoder->sample_fmt;
        if (format != AV_SAMPLE_FMT_FLTP && format != AV_SAMPLE_FMT_S16 && format != AV_SAMPLE_FMT_FLT)
            return false;

        const AVCodec *aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        m_encoder.reset(aac ? avcodec_alloc_context3(aac) : nullptr);
        if (!m_encoder)
            return false;
        // The encoder is fed planar floats at the decoder's own rate and channel layout, so no
        // resampler is needed.
        m_encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        m_encoder->sample_rate = m_decoder->sample_rate;
        av_channel_layout_copy(&m_encoder->ch_layout, &m_decoder->ch_layout);
        m_encoder->bit_rate = 128000;
        // One tick is one sample, which lets EncodeFull advance timestamps by sample counts.
        m_encoder->time_base = AVRational{1, m_decoder->sample_rate};
        // MP4 keeps the codec's setup data in its header, not in the packets; the flag only works
        // when set before the encoder is opened.
        if (out->oformat->flags & AVFMT_GLOBALHEADER)
            m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        // The one failure here that fills error, and so the one that makes Write give up instead
        // of going on without sound.
        if (avcodec_open2(m_encoder.get(), aac, nullptr) < 0) {
            error = QStringLiteral("the AAC encoder does not start");
            return false;
        }
        m_out = avformat_new_stream(out, nullptr);
        if (!m_out || avcodec_parameters_from_context(m_out->codecpar, m_encoder.get()) < 0)
            return false;
        m_out->time_base = m_encoder->time_base;
        m_fifo.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, m_encoder->ch_layout.nb_channels, 4096));
        m_packet.reset(av_packet_alloc());
        m_frame.reset(av_frame_alloc());
        m_fromMs = fromMs;
        m_toMs = toMs;
        // The seek may land before fromMs; DecodeOne drops the frames that start too early.
        av_seek_frame(m_in.get(), m_stream->index, av_rescale_q(fromMs, kMs, m_stream->time_base),
                      AVSEEK_FLAG_BACKWARD);
        return m_fifo && m_packet && m_frame;
    }

    // Sound is written up to media time untilMs (relative to the recording).
    int PumpUntil(AVFormatContext *out, std::int64_t untilMs)
    {
        // m_decodedMs is the end of the last decoded frame, so the loop stops once the sound has
        // caught up with untilMs, or at the end of the range or file. Encoding after each packet
        // keeps the FIFO short.
        while (!m_ended && m_decodedMs < untilMs) {
            if (const int rc = DecodeOne(); rc < 0)
                return rc;
            if (const int rc = EncodeFull(out, false); rc < 0)
                return rc;
        }
        return 0;
    }

    // The order matters: first the rest of the range, then the last, shorter frame, then the null
    // frame that makes the encoder release what it still holds. After that it takes no more
    // frames.
    int Finish(AVFormatContext *out)
    {
        if (const int rc = PumpUntil(out, m_toMs); rc < 0)
            return rc;
        if (const int rc = EncodeFull(out, true); rc < 0)
            return rc;
        avcodec_send_frame(m_encoder.get(), nullptr);
        return Drain(m_encoder.get(), out, m_out, m_packet.get());
    }

private:
    // Reads and decodes one packet; its samples in the range go to the FIFO.
    int DecodeOne()
    {
        const int rc = av_read_frame(m_in.get(), m_packet.get());
        // Any read error counts as the end of the sound. The null packet makes the decoder hand
        // out its remaining frames in the loop below.
        if (rc < 0) {
            m_ended = true;
            avcodec_send_packet(m_decoder.get(), nullptr);
        } else {
            if (m_packet->stream_index != m_stream->index) {
                av_packet_unref(m_packet.get());
                return 0;
            }
            avcodec_send_packet(m_decoder.get(), m_packet.get());
            av_packet_unref(m_packet.get());
        }
        while (avcodec_receive_frame(m_decoder.get(), m_frame.get()) == 0) {
            // A frame without a timestamp is taken to follow directly on the one before.
            const std::int64_t ts = m_frame->best_effort_timestamp;
            const std::int64_t atMs =
                ts == AV_NOPTS_VALUE ? m_decodedMs : av_rescale_q(ts, m_stream->time_base, kMs);
            // Updated before the range check, so dropped frames move the time on too; otherwise
            // PumpUntil could not see progress. 1024 samples at 48000 Hz add 21 ms.
            m_decodedMs = atMs + std::int64_t(m_frame->nb_samples) * 1000 / m_frame->sample_rate;
            // Frames are kept or dropped whole, by their start: one that begins just before toMs
            // is kept although it runs past it.
            if (atMs < m_fromMs || atMs >= m_toMs) {
                if (atMs >= m_toMs)
                    m_ended = true;
                av_frame_unref(m_frame.get());
                continue;
            }
            // Only the first kept frame sets the timestamp from media time; from there samples are
            // counted, so millisecond rounding cannot add up. A start 12 ms into the range at
            // 48000 Hz gives 576.
            if (m_nextPts == AV_NOPTS_VALUE)
                m_nextPts = av_rescale_q(atMs - m_fromMs, kMs, m_encoder->time_base);
            const int rcw = Store();
            av_frame_unref(m_frame.get());
            if (rcw < 0)
                return rcw;
        }
        return 0;
    }

    // The decoded samples as planar floats in the FIFO.
    int Store()
    {
        const int channels = m_encoder->ch_layout.nb_channels, n = m_frame->nb_samples;
        // Already in the FIFO's layout, so the planes are written without conversion.
        if (m_decoder->sample_fmt == AV_SAMPLE_FMT_FLTP)
            return av_audio_fifo_write(m_fifo.get(), reinterpret_cast<void **>(m_frame->extended_data), n);
        std::vector<std::vector<float>> planes(static_cast<size_t>(channels),
                                               std::vector<float>(static_cast<size_t>(n)));
        // Packed samples alternate between channels: in stereo, sample 2 of channel 1 is at index
        // 5. Dividing by 32768 maps 16-bit values to -1 up to just under 1, 16384 to 0.5.
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                planes[size_t(c)][size_t(i)] =
                    m_decoder->sample_fmt == AV_SAMPLE_FMT_S16
                        ? reinterpret_cast<const int16_t *>(m_frame->data[0])[i * channels + c] / 32768.0f
                        : reinterpret_cast<const float *>(m_frame->data[0])[i * channels + c];
        std::vector<void *> pointers;
        for (auto &p : planes)
            pointers.push_back(p.data());
        return av_audio_fifo_write(m_fifo.get(), pointers.data(), n);
    }

    // Encodes whole encoder frames from the FIFO (the rest too at the end).
    int EncodeFull(AVFormatContext *out, bool last)
    {
        // A frame size of 0 means that the encoder sets no fixed size; 1024 is used then.
        const int size = m_encoder->frame_size > 0 ? m_encoder->frame_size : 1024;
        // With 2500 samples queued and a size of 1024, two frames go out and 452 wait for more
        // sound. Only the final call may send them as a short frame.
        while (av_audio_fifo_size(m_fifo.get()) >= size || (last && av_audio_fifo_size(m_fifo.get()) > 0)) {
            // A new frame for each round, because the encoder may keep a reference to the one it
            // was given.
            AvFramePtr frame(av_frame_alloc());
            const int n = std::min(size, av_audio_fifo_size(m_fifo.get()));
            frame->nb_samples = n;
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = m_encoder->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout);
            if (av_frame_get_buffer(frame.get(), 0) < 0)
                return AVERROR(ENOMEM);
            av_audio_fifo_read(m_fifo.get(), reinterpret_cast<void **>(frame->data), n);
            frame->pts = m_nextPts;
            m_nextPts += n;
            if (const int rc = avcodec_send_frame(m_encoder.get(), frame.get()); rc < 0)
                return rc;
            if (const int rc = Drain(m_encoder.get(), out, m_out, m_packet.get()); rc < 0)
                return rc;
        }
        return 0;
    }

    AvInputPtr m_in;
    // Owned by m_in, as m_out is by the output context; neither is freed here.
    AVStream *m_stream = nullptr;
    AvCodecPtr m_decoder, m_encoder;
    AVStream *m_out = nullptr;
    platform::AvAudioFifoPtr m_fifo;
    AvPacketPtr m_packet;
    AvFramePtr m_frame;
    std::int64_t m_fromMs = 0, m_toMs = 0, m_decodedMs = 0;
    // In samples; unset until the first frame within the range has been decoded.
    std::int64_t m_nextPts = AV_NOPTS_VALUE;
    bool m_ended = false;
};

// A writable 4:2:0 picture of the size.
AvFramePtr NewPicture(QSize size)
{
    AvFramePtr f(av_frame_alloc());
    if (!f)
        return nullptr;
    // Format and size have to be set before the buffer is requested, since its planes are laid out
    // from them.
    f->format = AV_PIX_FMT_YUV420P;
    f->width = size.width();
    f->height = size.height();
    return av_frame_get_buffer(f.get(), 0) < 0 ? nullptr : std::move(f);
}

// Copies a 4:2:0 picture into another at an even position.
void PlacePicture(const AVFrame &from, AVFrame &to, QPoint at)
{
    // Plane 0 is luma at full size; the two chroma planes have half the width and height, so
    // position (100, 20) becomes (50, 10) there.
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        const int x = at.x() >> shift, y = at.y() >> shift;
        const int w = std::min(from.width >> shift, (to.width >> shift) - x);
        const int h = std::min(from.height >> shift, (to.height >> shift) - y);
        // Copied row by row because the line sizes of the two pictures may differ and may include
        // padding.
        for (int row = 0; row < h; ++row)
            memcpy(to.data[plane] + (y + row) * to.linesize[plane] + x,
                   from.data[plane] + row * from.linesize[plane], size_t(std::max(0, w)));
    }
}

// Zero bytes are fully transparent in the layer's 4-byte premultiplied format. The clipping is
// needed because the reported rectangles may reach past the picture.
void ClearRect(QImage &layer, const QRect &r)
{
    const QRect area = r.intersected(layer.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        memset(layer.scanLine(y) + area.left() * 4, 0, size_t(area.width()) * 4);
}

// Blends the layer's premultiplied pixels in r over the 4:2:0 picture, with
// the BT.601 limited-range matrix the scaler uses for these pictures.
void BlendLayer(const QImage &layer, const QRect &r, AVFrame &yuv)
{
    const QRect area = r.intersected(layer.rect()).adjusted(0, 0, 1, 1);
    // Rounded outwards to even starts and odd ends, so that each 2x2 block sharing a chroma sample
    // is covered whole: columns 27 to 100 become 26 to 101.
    const int x0 = area.left() & ~1, y0 = area.top() & ~1;
    const int x1 = std::min(area.right() | 1, layer.width() - 1),
              y1 = std::min(area.bottom() | 1, layer.height() - 1);
    for (int y = y0; y <= y1; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        uint8_t *luma = yuv.data[0] + y * yuv.linesize[0];
        for (int x = x0; x <= x1; ++x) {
            const QRgb p = line[x];
            const int a = qAlpha(p);
            if (a == 0)
                continue;
            // The colours are already multiplied by alpha, so only the offset 16 still has to be.
            // Opaque white gives 235; black with alpha 150 over luma 200 gives 82.35 + 9.41,
            // stored as 91.
            const double over = 16.0 * a / 255 + 0.257 * qRed(p) + 0.504 * qGreen(p) + 0.098 * qBlue(p);
            luma[x] = uint8_t(std::clamp(luma[x] * (255 - a) / 255.0 + over, 0.0, 255.0));
        }
    }
    // Each chroma sample takes the average colour and alpha of its four pixels. With one opaque
    // pixel among three transparent ones, alpha is 63.75 and three quarters of the old value stay.
    // Opaque white or black gives the neutral 128.
    for (int y = y0; y + 1 <= y1; y += 2) {
        const QRgb *top = reinterpret_cast<const QRgb *>(layer.constScanLine(y));
        const QRgb *bottom = reinterpret_cast<const QRgb *>(layer.constScanLine(y + 1));
        uint8_t *u = yuv.data[1] + (y / 2) * yuv.linesize[1];
        uint8_t *v = yuv.data[2] + (y / 2) * yuv.linesize[2];
        for (int x = x0; x + 1 <= x1; x += 2) {
            const QRgb q[4] = {top[x], top[x + 1], bottom[x], bottom[x + 1]};
            double a = 0, red = 0, green = 0, blue = 0;
            for (const QRgb p : q) {
                a += qAlpha(p) / 4.0;
                red += qRed(p) / 4.0;
                green += qGreen(p) / 4.0;
                blue += qBlue(p) / 4.0;
            }
            if (a == 0)
                continue;
            const double keep = (255 - a) / 255.0;
            const double overU = 128.0 * a / 255 - 0.148 * red - 0.291 * green + 0.439 * blue;
            const double overV = 128.0 * a / 255 + 0.439 * red - 0.368 * green - 0.071 * blue;
            u[x / 2] = uint8_t(std::clamp(u[x / 2] * keep + overU, 0.0, 255.0));
            v[x / 2] = uint8_t(std::clamp(v[x / 2] * keep + overV, 0.0, 255.0));
        }
    }
}

// Where the rear picture goes: a quarter of the width at the top right.
QRect InsetRect(QSize picture, QSize rear)
{
    // Masking the lowest bit makes the size even for the halved chroma planes. A 1920x1080 picture
    // with a rear track of the same shape gets 480x270. Without a known rear size, 16:9 is
    // assumed.
    const int width = picture.width() / 4 & ~1;
    const int height = rear.width() > 0 ? (width * rear.height() / rear.width()) & ~1 : width * 9 / 16;
    const int margin = picture.height() / 40;
    return {picture.width() - width - margin, margin, width, height};
}

} // namespace

// Returns false with the reason in error, also after a cancel, which m_cancelled tells apart from
// a failure.
bool CVideoWriter::Write(const VideoRequest &request, const QString &outPath, const Progress &progress,
                         QString &error)
{
    m_cancelled = false;
    if (request.toMs <= request.fromMs || request.size.width() < 64 || request.size.height() < 48) {
        error = QStringLiteral("the video would be empty");
        return false;
    }
    CVideoDecoder front, rear;
    if (!front.Open(request.front.file, request.front.videoIndex, error))
        return false;
    if (request.rear && !rear.Open(request.rear->file, request.rear->videoIndex, error))
        return false;
    // Decoding resumes at a key frame that may lie before fromMs; the loop below drops the surplus
    // front pictures and steps past the surplus rear ones.
    front.Seek(request.fromMs);
    if (request.rear)
        rear.Seek(request.fromMs);

    const QByteArray file = QFile::encodeName(outPath);
    AVFormatContext *raw = nullptr;
    // The format is named outright, so the extension of outPath does not decide it.
    avformat_alloc_output_context2(&raw, nullptr, "mp4", file.constData());
    AvOutputPtr out(raw);
    const AVCodec *x264 = avcodec_find_encoder_by_name("libx264");
    if (!out || !x264) {
        error = QStringLiteral("no H.264 encoder (libx264) in this FFmpeg");
        return false;
    }
    AvCodecPtr encoder(avcodec_alloc_context3(x264));
    const double fps = front.FramesPerSecond();
    encoder->width = request.size.width();
    encoder->height = request.size.height();
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    // Timestamps are plain milliseconds, so each picture keeps its own time even when the spacing
    // is uneven. The frame rate below serves the encoder and the packet durations in Drain.
    encoder->time_base = kMs;
    encoder->framerate = av_d2q(fps, 1000);
    // A key frame at least every two seconds: 60 pictures at 30 fps.
    encoder->gop_size = int(std::lround(fps * 2));
    encoder->color_range = AVCOL_RANGE_MPEG;
    encoder->colorspace = AVCOL_SPC_SMPTE170M; // the scaler's matrix for these pictures
    if (out->oformat->flags & AVFMT_GLOBALHEADER)
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(encoder->priv_data, "preset", kPreset, 0);
    av_opt_set(encoder->priv_data, "crf", kCrf, 0);
    if (avcodec_open2(encoder.get(), x264, nullptr) < 0) {
        error = QStringLiteral("the H.264 encoder does not start");
        return false;
    }
    // The parameters are copied after the encoder was opened, because opening it creates the setup
    // data the header needs.
    AVStream *videoOut = avformat_new_stream(out.get(), nullptr);
    if (!videoOut || avcodec_parameters_from_context(videoOut->codecpar, encoder.get()) < 0) {
        error = QStringLiteral("out of memory");
        return false;
    }
    videoOut->time_base = AVRational{1, 90000};
    SoundTrack sound;
    // False with an empty error means a silent video, false with a text a failure. Any text
    // already in error would be taken for the latter, so it must be empty up to here.
    const bool withSound = sound.Open(request.front.file, request.fromMs, request.toMs, out.get(), error);
    if (!error.isEmpty())
        return false;

    int rc = avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE);
    AVDictionary *options = nullptr;
    // Makes the muxer move the index to the front when the trailer is written, so playback can
    // start before the whole file is loaded.
    av_dict_set(&options, "movflags", "+faststart", 0);
    if (rc >= 0)
        rc = avformat_write_header(out.get(), &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = QStringLiteral("cannot write %1: %2").arg(outPath, AvErrorText(rc));
        return false;
    }

    m_settings = QStringLiteral("libx264 preset %1 crf %2, %3x%4, %5 fps, key frame every %6, yuv420p")
                     .arg(QLatin1String(kPreset), QLatin1String(kCrf))
                     .arg(encoder->width)
                     .arg(encoder->height)
                     .arg(fps, 0, 'f', 3)
                     .arg(encoder->gop_size);
    m_settings += withSound ? QStringLiteral("; the front's sound as AAC 128 kb/s") : QStringLiteral("; no sound");
    // Filled by position: the order must follow the fields of CTelemetryOverlay::Data.
    CTelemetryOverlay overlay({request.samples, request.fixes, request.speeds, request.recorderClock,
                               request.gpsMinusRecorderS, request.mph});
    AvPacketPtr packet(av_packet_alloc());
    AvFramePtr yuv(av_frame_alloc());
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = encoder->width;
    yuv->height = encoder->height;
    if (!packet || av_frame_get_buffer(yuv.get(), 0) < 0) {
        error = QStringLiteral("out of memory");
        return false;
    }
    // The pictures are scaled and placed in YUV; only the telemetry is drawn
    // in RGB, on a transparent layer blended into the rectangles it covers.
    QImage layer(request.size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which would otherwise be blended into the first
    // picture.
    layer.fill(Qt::transparent);
    AvFramePtr inset, pending;
    QRect insetRect, border;
    std::int64_t nextRearMs = -1;
    // rearReady: the first rear picture has been asked for. rearShown: inset holds a picture to
    // show. pendingValid: pending holds a decoded picture that starts at nextRearMs.
    bool rearReady = false, rearShown = false, pendingValid = false;
    const std::int64_t totalMs = request.toMs - request.fromMs;
    std::int64_t frameMs = 0;
    QList<QRect> drawn;
    for (;;) {
        // The encoder may still refer to the last picture's buffer; this gives yuv its own before
        // the decoder writes into it.
        if (av_frame_make_writable(yuv.get()) < 0) {
            error = QStringLiteral("out of memory");
            return false;
        }
        // The end of the track, a decoding failure and the first picture at or after toMs all end
        // the loop; toMs itself is outside the range.
        if (!front.NextFrameInto(yuv.get(), frameMs) || frameMs >= request.toMs)
            break;
        if (frameMs < request.fromMs)
            continue;
        if (progress && !progress(frameMs - request.fromMs, totalMs)) {
            m_cancelled = true;
            error = QStringLiteral("cancelled");
            return false;
        }
        if (request.rear) {
            // Done once, at the first picture in the range. The frame stays on the layer
            // afterwards, since only the rectangles reported by the overlay are cleared.
            if (!inset) {
                insetRect = InsetRect(request.size, rear.PictureSize());
                inset = NewPicture(insetRect.size());
                pending = NewPicture(insetRect.size());
                if (!inset || !pending) {
                    error = QStringLiteral("out of memory");
                    return false;
                }
                // The pen is 2 wide and runs just outside the inset, so the area to blend reaches
                // 2 pixels out.
                border = insetRect.adjusted(-2, -2, 2, 2);
                QPainter p(&layer);
                p.setPen(QPen(Qt::white, 2));
                p.drawRect(insetRect.adjusted(-1, -1, 0, 0));
            }
            // The rear picture shown at this moment: the last one that starts
            // by then. The one after it waits in its own picture.
            if (!rearReady) {
                rearReady = true;
                pendingValid = rear.NextFrameInto(pending.get(), nextRearMs);
            }
            // With the front at 100 and rear pictures at 67, 100 and 133, this swaps twice: the
            // one at 100 is shown, the one at 133 waits. The swap also frees the old picture as
            // the next decoding target. When the rear track ends, its last picture stays.
            while (pendingValid && nextRearMs <= frameMs) {
                std::swap(inset, pending);
                rearShown = true;
                pendingValid = av_frame_make_writable(pending.get()) >= 0 &&
                               rear.NextFrameInto(pending.get(), nextRearMs);
            }
            if (rearShown)
                PlacePicture(*inset, *yuv, insetRect.topLeft());
        }
        // Without clearing, texts would pile up and the half-transparent boxes would grow darker
        // with each picture.
        for (const QRect &r : drawn)
            ClearRect(layer, r);
        drawn = overlay.Draw(layer, frameMs);
        for (const QRect &r : drawn)
            BlendLayer(layer, r, *yuv);
        if (rearShown)
            BlendLayer(layer, border, *yuv);
        // Relative to the range's start, as the sound's timestamps are; this keeps the two in
        // step.
        yuv->pts = frameMs - request.fromMs;
        // The first failing step ends the chain and leaves its code in rc for the message. The
        // sound follows only up to this picture, so the muxer has little to hold back for
        // interleaving.
        if ((rc = avcodec_send_frame(encoder.get(), yuv.get())) < 0 ||
            (rc = Drain(encoder.get(), out.get(), videoOut, packet.get())) < 0 ||
            (withSound && (rc = sound.PumpUntil(out.get(), frameMs)) < 0)) {
            error = QStringLiteral("cannot encode the video: %1").arg(AvErrorText(rc));
            return false;
        }
    }
    // The null frame releases the pictures the encoder still holds. The trailer comes last because
    // it closes the index over all packets of both streams.
    if ((rc = avcodec_send_frame(encoder.get(), nullptr)) < 0 ||
        (rc = Drain(encoder.get(), out.get(), videoOut, packet.get())) < 0 ||
        (withSound && (rc = sound.Finish(out.get())) < 0) || (rc = av_write_trailer(out.get())) < 0) {
        error = QStringLiteral("cannot finish the video: %1").arg(AvErrorText(rc));
        return false;
    }
    QString closing;
    // Data may reach the disk only on closing, so an error here still fails the video.
    if (!CloseOutput(out.get(), closing)) {
        error = QStringLiteral("cannot finish the video: %1").arg(closing);
        return false;
    }
    // The result is ignored: the file is complete and can no longer be cancelled.
    if (progress)
        progress(totalMs, totalMs);
    return true;
}

} // namespace exporting
