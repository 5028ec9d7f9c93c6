/*
 * Reads a recording's duration, video stream count and audio kind from its container through
 * libavformat. Nothing is decoded: the facts come from the stream headers, and facts is left
 * untouched when the file cannot be opened.
 */
#include "support/RecordingProbe.h"

#include "platform/UserFile.h"
#include "platform/av/AvHandles.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>

namespace cli
{

namespace
{

// FFmpeg numbers its PCM codecs in one block that ends before the first ADPCM id, so a half-open
// range covers them.
bool IsPcm(AVCodecID id)
{
    return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

} // namespace

bool ProbeRecording(const QString &path, RecordingFacts &facts, QString &error)
{
    // A named pipe would block the reader, a device never end.
    if (!platform::IsReadableRegularFile(path, error))
        return false;
    av_log_set_level(AV_LOG_QUIET); // a damaged file is reported in one line below
    AVFormatContext *raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // Naming the demuxer skips format detection, so a file of another type fails here. On failure
    // libavformat frees the context itself, which is why the owning pointer is made afterwards.
    if (avformat_open_input(&raw, name.constData(), av_find_input_format("mov"), nullptr) < 0) {
        error = QStringLiteral("%1: not a recording (no readable MP4 index)").arg(path);
        return false;
    }
    platform::AvInputPtr input(raw);

    facts = {};
    std::int64_t longest = 0;
    const AVStream *audio = nullptr;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *st = input->streams[i];
        if (st->duration > 0)
            longest = std::max(longest, av_rescale_q(st->duration, st->time_base, AVRational{1, 1000}));
        // Cover art is stored as a video stream too and must not count as a camera picture.
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            ++facts.videoStreams;
        else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !audio)
            audio = st;
    }
    // The container's duration is in microseconds: 60000000 becomes 60000 ms. When it is unknown,
    // the longest stream stands in, or 0 if no stream has a duration.
    facts.durationMs = input->duration > 0 ? av_rescale(input->duration, 1000, AV_TIME_BASE) : longest;
    if (!audio)
        facts.audio = QStringLiteral("none");
    else if (audio->codecpar->codec_id == AV_CODEC_ID_AAC)
        facts.audio = QStringLiteral("aac");
    else if (IsPcm(audio->codecpar->codec_id))
        facts.audio = QStringLiteral("pcm");
    else
        facts.audio = QString::fromLatin1(avcodec_get_name(audio->codecpar->codec_id));
    return true;
}

} // namespace cli
