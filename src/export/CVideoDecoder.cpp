/*
 * Reads one video track through FFmpeg: packets are demuxed, decoded into a single frame held by
 * Impl, and scaled from there into a QImage or a caller's AVFrame. Open has to succeed first;
 * until then the other methods return false, null or default values. Decode overwrites the shared
 * frame, so its time and pixels are taken before the next call. FrameAt is Seek plus a run of
 * Decode calls, and therefore moves the position NextFrame and NextFrameInto continue from.
 */
#include "export/CVideoDecoder.h"

#include "export/AvRecording.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

namespace exporting
{

namespace
{

constexpr AVRational kMs{1, 1000};
// QImage::Format_RGB32 is 0xffRRGGBB in native order: B, G, R, A in memory here.
constexpr AVPixelFormat kImageFormat = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? AV_PIX_FMT_BGRA : AV_PIX_FMT_ARGB;

} // namespace

struct CVideoDecoder::Impl {
    AvInputPtr input;
    AvCodecPtr codec;
    AvPacketPtr packet{av_packet_alloc()};
    AvFramePtr frame{av_frame_alloc()};
    platform::SwsPtr scaler;
    platform::SwsPtr yuvScaler;
    AVStream *stream = nullptr;
    bool draining = false;

    // The next decoded frame into `frame`; false at the end or on failure.
    bool Decode()
    {
        // Asks for a frame first and feeds a packet only on EAGAIN, since one packet may yield no
        // frame yet, or several.
        for (;;) {
            const int rc = avcodec_receive_frame(codec.get(), frame.get());
            if (rc == 0)
                return true;
            if (rc != AVERROR(EAGAIN) || draining)
                return false;
            // Any read failure counts as the end. The null packet makes the decoder hand out the
            // frames it still holds back; draining then turns the next EAGAIN into the end instead
            // of another read.
            if (av_read_frame(input.get(), packet.get()) < 0) {
                draining = true;
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            if (packet->stream_index == stream->index)
                avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
        }
    }

    QImage Convert(QSize size)
    {
        const QSize target = size.isValid() ? size : QSize(frame->width, frame->height);
        // sws_getCachedContext reuses the context or frees it and builds another, so ownership is
        // released to it first; otherwise reset would free it a second time.
        scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height,
                                          AVPixelFormat(frame->format), target.width(), target.height(),
                                          kImageFormat, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler)
            return {};
        QImage image(target, QImage::Format_RGB32);
        uint8_t *planes[1] = {image.bits()};
        const int strides[1] = {int(image.bytesPerLine())};
        sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
        return image;
    }

    bool ScaleInto(AVFrame *target)
    {
        yuvScaler.reset(sws_getCachedContext(
            yuvScaler.release(), frame->width, frame->height, AVPixelFormat(frame->format), target->width,
            target->height, AVPixelFormat(target->format), SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!yuvScaler)
            return false;
        sws_scale(yuvScaler.get(), frame->data, frame->linesize, 0, frame->height, target->data,
                  target->linesize);
        return true;
    }

    std::int64_t FrameMs() const
    {
        // Example: 45000 in a 1/90000 time base is 500 ms. A frame with no timestamp at all counts
        // as 0.
        const std::int64_t ts =
            frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        return ts == AV_NOPTS_VALUE ? 0 : av_rescale_q(ts, stream->time_base, kMs);
    }
};

CVideoDecoder::CVideoDecoder() = default;
CVideoDecoder::~CVideoDecoder() = default;

bool CVideoDecoder::Open(const QString &path, int videoIndex, QString &error)
{
    // Built aside and moved into m_impl at the very end, so a failed Open leaves an earlier track
    // usable.
    auto impl = std::make_unique<Impl>();
    impl->input = OpenRecording(path, error);
    if (!impl->input)
        return false;
    int seen = 0;
    for (unsigned i = 0; i < impl->input->nb_streams; ++i) {
        AVStream *st = impl->input->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            // seen counts video tracks alone: index 1 is the second of them, whatever streams lie
            // between. The rest is discarded so that the demuxer can skip it.
            if (seen++ == videoIndex)
                impl->stream = st;
            else
                st->discard = AVDISCARD_ALL;
        } else {
            st->discard = AVDISCARD_ALL;
        }
    }
    if (!impl->stream) {
        error = QStringLiteral("%1 has no picture track %2").arg(path).arg(videoIndex + 1);
        return false;
    }
    const AVCodec *decoder = avcodec_find_decoder(impl->stream->codecpar->codec_id);
    impl->codec.reset(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!impl->codec || avcodec_parameters_to_context(impl->codec.get(), impl->stream->codecpar) < 0) {
        error = QStringLiteral("%1: no decoder for its pictures").arg(path);
        return false;
    }
    impl->codec->thread_count = 2;
    if (avcodec_open2(impl->codec.get(), decoder, nullptr) < 0 || !impl->packet || !impl->frame) {
        error = QStringLiteral("%1: the picture decoder does not start").arg(path);
        return false;
    }
    m_impl = std::move(impl);
    return true;
}

QSize CVideoDecoder::PictureSize() const
{
    return m_impl ? QSize(m_impl->stream->codecpar->width, m_impl->stream->codecpar->height) : QSize();
}

double CVideoDecoder::FramesPerSecond() const
{
    if (!m_impl)
        return 30;
    for (const AVRational r : {m_impl->stream->avg_frame_rate, m_impl->stream->r_frame_rate})
        if (r.num > 0 && r.den > 0)
            return av_q2d(r);
    return 30;
}

bool CVideoDecoder::Seek(std::int64_t atMs)
{
    if (!m_impl)
        return false;
    const std::int64_t ts = av_rescale_q(std::max<std::int64_t>(0, atMs), kMs, m_impl->stream->time_base);
    if (av_seek_frame(m_impl->input.get(), m_impl->stream->index, ts, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Drops pictures and references from the old position. draining has to go back with it, or
    // Decode would stop at its first EAGAIN after a seek from the end.
    avcodec_flush_buffers(m_impl->codec.get());
    m_impl->draining = false;
    return true;
}

QImage CVideoDecoder::NextFrame(std::int64_t &timeMs, QSize size)
{
    if (!m_impl || !m_impl->Decode())
        return {};
    timeMs = m_impl->FrameMs();
    return m_impl->Convert(size);
}

bool CVideoDecoder::NextFrameInto(AVFrame *target, std::int64_t &timeMs)
{
    if (!m_impl || !m_impl->Decode())
        return false;
    timeMs = m_impl->FrameMs();
    return m_impl->ScaleInto(target);
}

QImage CVideoDecoder::FrameAt(std::int64_t atMs, QSize size)
{
    if (!Seek(atMs))
        return {};
    // Decode on until the picture after the one wanted shows up; only the
    // wanted one is converted.
    AvFramePtr held(av_frame_alloc());
    bool have = false;
    while (held && m_impl->Decode()) {
        const std::int64_t t = m_impl->FrameMs();
        // With pictures at 0, 33 and 67 ms and atMs 50, 33 is held when 67 ends the loop. With
        // atMs 33 the check below stops at once, without decoding another.
        if (have && t > atMs)
            break;
        av_frame_unref(held.get());
        av_frame_move_ref(held.get(), m_impl->frame.get());
        have = true;
        if (t >= atMs)
            break;
    }
    if (!have)
        return {};
    // Convert reads the shared frame, so the held picture goes back there. A later picture that
    // ended the loop is dropped by the unref; NextFrame goes on after it.
    av_frame_unref(m_impl->frame.get());
    av_frame_move_ref(m_impl->frame.get(), held.get());
    return m_impl->Convert(size);
}

} // namespace exporting
