/*
 * Opens a recording with libavformat and turns its container header into a Layout, or into a
 * failure with a reason. Probe checks the file on disk first, then the container, then walks the
 * streams once; the helpers above it map codec ids and the container name to GStreamer caps and an
 * element name. An empty string from a mapping helper means unsupported, and Probe then rejects
 * the file. Unsupported audio, by contrast, does not fail the probe.
 */
#include "playback/CStreamProbe.h"

#include "platform/av/AvHandles.h"
#include "platform/av/AvIndex.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>

namespace playback
{

namespace
{

// Caps of the compressed video a decoder must accept; empty for codecs we do
// not play.
QString VideoCapsFor(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_H264:
        return QStringLiteral("video/x-h264");
    case AV_CODEC_ID_HEVC:
        return QStringLiteral("video/x-h265");
    case AV_CODEC_ID_MPEG4:
        return QStringLiteral("video/mpeg, mpegversion=(int)4, systemstream=(boolean)false");
    case AV_CODEC_ID_MJPEG:
        return QStringLiteral("image/jpeg");
    default:
        return {};
    }
}

// Pixels a second of a video stream: its size times its frame rate; 0 when
// the header does not tell.
double PixelRate(const AVStream &stream)
{
    // The average rate wins when it is set. For example, 1920x1080 at 30000/1001 gives about 62.1
    // million pixels a second.
    const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0 || stream.codecpar->width <= 0 || stream.codecpar->height <= 0)
        return 0;
    return double(stream.codecpar->width) * double(stream.codecpar->height) * av_q2d(rate);
}

bool IsPcm(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_PCM_S16LE:
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S24LE:
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_S32LE:
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_F32LE:
    case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_U8:
        return true;
    default:
        return false;
    }
}

// libavformat names some demuxers by a comma-separated list, such as "matroska,webm", hence the
// substring tests; "avi" is a name of its own and is compared whole. A null name matches nothing.
QString DemuxerFor(const char *formatName)
{
    const QByteArray name(formatName ? formatName : "");
    if (name.contains("mp4") || name.contains("mov"))
        return QStringLiteral("qtdemux");
    if (name.contains("matroska"))
        return QStringLiteral("matroskademux");
    if (name == "avi")
        return QStringLiteral("avidemux");
    return {};
}

} // namespace

bool CStreamProbe::Probe(const QString &path, Layout &layout, QString &error)
{
    // Clears what an earlier call left, since the video vectors are only appended to. After a
    // failure the layout may be partly filled.
    layout = Layout{};
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        error = QStringLiteral("cannot read the file");
        return false;
    }
    const int64_t fileSize = info.size();
    if (fileSize == 0) {
        error = QStringLiteral("the file is empty");
        return false;
    }

    AVFormatContext *raw = nullptr;
    const QByteArray encoded = QFile::encodeName(path);
    const int opened = avformat_open_input(&raw, encoded.constData(), nullptr, nullptr);
    if (opened < 0 || !raw) {
        char reason[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(opened, reason, sizeof reason);
        error = QStringLiteral("not a recording (unknown container or no index): %1")
                    .arg(QString::fromUtf8(reason));
        return false;
    }
    // Owns the context from here on, so each later return closes the input. A failed open leaves
    // nothing to close.
    platform::AvInputPtr ctx(raw);

    layout.demuxer = DemuxerFor(ctx->iformat ? ctx->iformat->name : nullptr);
    if (layout.demuxer.isEmpty()) {
        error = QStringLiteral("unsupported container");
        return false;
    }

    bool audioSeen = false;
    // AV_TIME_BASE units are microseconds: 12500000 becomes 12500000000 ns. An unknown duration is
    // negative and counts as 0.
    int64_t durationNs = ctx->duration > 0 ? av_rescale(ctx->duration, 1000000000, AV_TIME_BASE) : 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream *stream = ctx->streams[i];
        const AVCodecParameters *par = stream->codecpar;
        // Runs before the stream type is looked at, so a bad index in a stream that is otherwise
        // ignored still rejects the file.
        if (!platform::IndexInsideFile(stream, fileSize)) {
            error = QStringLiteral("samples beyond the end of the file");
            return false;
        }
        if (stream->duration > 0 && stream->time_base.den > 0) {
            const int64_t ns = av_rescale_q(stream->duration, stream->time_base, AVRational{1, 1000000000});
            // The longest stream can extend the container's duration: 900000 ticks of 1/90000 s
            // are 10 s, which replaces a header value of 9 s.
            durationNs = std::max(durationNs, ns);
        }
        switch (par->codec_type) {
        case AVMEDIA_TYPE_VIDEO: {
            // Cover art is stored as a video stream; counting it would add a false picture track
            // or fail on its codec.
            if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
                break;
            const QString caps = VideoCapsFor(par->codec_id);
            if (caps.isEmpty()) {
                error = QStringLiteral("video codec %1 not supported")
                            .arg(QString::fromUtf8(avcodec_get_name(par->codec_id)));
                return false;
            }
            // Both vectors grow together, so one index means the same stream in each.
            layout.videoCaps.push_back(caps);
            layout.videoPixelRates.push_back(PixelRate(*stream));
            break;
        }
        case AVMEDIA_TYPE_AUDIO:
            // The first audio stream decides even when its codec is unsupported: a later AAC
            // stream does not replace it.
            if (!audioSeen) {
                audioSeen = true;
                if (par->codec_id == AV_CODEC_ID_AAC)
                    layout.audio = Audio::Aac;
                else if (IsPcm(par->codec_id))
                    layout.audio = Audio::Pcm;
            }
            break;
        case AVMEDIA_TYPE_SUBTITLE:
        case AVMEDIA_TYPE_DATA:
            layout.hasDataTrack = true;
            break;
        default:
            break;
        }
    }
    layout.durationNs = durationNs;
    return true;
}

} // namespace playback
