#include "export/CClipWriter.h"

#include "export/AvRecording.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <vector>

namespace exporting
{

namespace
{

constexpr AVRational kMs{1, 1000};
constexpr AVRational kDataTimeBase{1, 90000}; // a coarser base makes the muxer pad with empty samples

bool IsVideo(const AVStream *st)
{
    return st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

// The time of the latest key frame at or before atMs in the track's index,
// in ms; the first entry's time when none precedes; -1 for an empty index.
std::int64_t KeyAtOrBefore(AVStream *st, std::int64_t atMs)
{
    const int count = avformat_index_get_entries_count(st);
    std::int64_t best = -1, first = -1;
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry *e = avformat_index_get_entry(st, i);
        if (!e || !(e->flags & AVINDEX_KEYFRAME) || e->timestamp == AV_NOPTS_VALUE)
            continue;
        const std::int64_t t = av_rescale_q(e->timestamp, st->time_base, kMs);
        if (first < 0)
            first = t;
        if (t <= atMs)
            best = std::max(best, t);
    }
    return best >= 0 ? best : first;
}

// The muxer of the recording's own flavour: QuickTime for sound ISO MP4 has
// no sample entry for (16-bit PCM), ISO MP4 otherwise.
const char *MuxerFor(const AVFormatContext *input, const std::vector<int> &kept)
{
    const AVOutputFormat *mp4 = av_guess_format("mp4", nullptr, nullptr);
    for (int i : kept) {
        const AVCodecParameters *par = input->streams[i]->codecpar;
        if (par->codec_id != AV_CODEC_ID_MOV_TEXT &&
            avformat_query_codec(mp4, par->codec_id, FF_COMPLIANCE_NORMAL) != 1)
            return "mov";
    }
    return "mp4";
}

} // namespace

std::int64_t CClipWriter::KeyFrameStart(const QStringList &files, std::int64_t fromMs, QString &error)
{
    std::int64_t start = std::numeric_limits<std::int64_t>::max();
    for (const QString &file : files) {
        AvInputPtr in = OpenRecording(file, error);
        if (!in)
            return -1;
        bool video = false;
        for (unsigned i = 0; i < in->nb_streams; ++i) {
            if (!IsVideo(in->streams[i]))
                continue;
            const std::int64_t key = KeyAtOrBefore(in->streams[i], fromMs);
            if (key < 0)
                continue;
            video = true;
            start = std::min(start, key);
        }
        if (!video) {
            error = QStringLiteral("%1 has no pictures").arg(file);
            return -1;
        }
    }
    if (files.isEmpty()) {
        error = QStringLiteral("no recording given");
        return -1;
    }
    return std::max<std::int64_t>(0, start);
}

bool CClipWriter::Write(const QString &source, const QString &outPath, std::int64_t startMs,
                        std::int64_t toMs, const Progress &progress, QString &error)
{
    m_cancelled = false;
    AvInputPtr in = OpenRecording(source, error);
    if (!in)
        return false;
    if (toMs <= startMs) {
        error = QStringLiteral("the clip would be empty");
        return false;
    }

    // Pictures, sound and the data track; anything else (time codes, chapters) stays behind.
    const AVStream *dataTrack = DataTrackOf(in.get());
    std::vector<int> kept;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream *st = in->streams[i];
        if (IsVideo(st) || st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO || st == dataTrack)
            kept.push_back(int(i));
    }

    const QByteArray file = QFile::encodeName(outPath);
    AVFormatContext *raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, MuxerFor(in.get(), kept), file.constData());
    AvOutputPtr out(raw);
    if (rc < 0 || !out) {
        error = QStringLiteral("cannot create the muxer: %1").arg(AvErrorText(rc));
        return false;
    }
    av_dict_copy(&out->metadata, in->metadata, 0);

    std::vector<int> outOf(in->nb_streams, -1);
    for (int i : kept) {
        const AVStream *ist = in->streams[i];
        AVStream *ost = avformat_new_stream(out.get(), nullptr);
        if (!ost || avcodec_parameters_copy(ost->codecpar, ist->codecpar) < 0) {
            error = QStringLiteral("out of memory");
            return false;
        }
        av_dict_copy(&ost->metadata, ist->metadata, 0);
        ost->disposition = ist->disposition;
        if (ist == dataTrack) {
            ost->codecpar->codec_id = AV_CODEC_ID_MOV_TEXT;
            ost->codecpar->codec_tag = MKTAG('t', 'x', '3', 'g');
            ost->time_base = kDataTimeBase;
        } else {
            ost->time_base = ist->time_base;
            // Not in the moov box, and the streams were not probed.
            if (ost->codecpar->codec_id == AV_CODEC_ID_AAC && ost->codecpar->frame_size <= 0)
                ost->codecpar->frame_size = 1024;
            // A tag the muxer does not know for the codec is left to it.
            const unsigned tag = ost->codecpar->codec_tag;
            if (tag && av_codec_get_id(out->oformat->codec_tag, tag) != ost->codecpar->codec_id)
                ost->codecpar->codec_tag = 0;
        }
        outOf[size_t(i)] = ost->index;
    }

    rc = avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        error = QStringLiteral("cannot write %1: %2").arg(outPath, AvErrorText(rc));
        return false;
    }
    // The edit lists that place each track are in the movie's time scale:
    // at the default 1/1000 s the sound would start up to a millisecond off.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "movie_timescale", "90000", 0);
    rc = avformat_write_header(out.get(), &options);
    av_dict_free(&options);
    if (rc < 0) {
        error = QStringLiteral("cannot start %1: %2").arg(outPath, AvErrorText(rc));
        return false;
    }

    // Every track is placed at or before the start; packets come in the
    // order they are stored, so the copy keeps the recorder's interleaving.
    rc = av_seek_frame(in.get(), -1, av_rescale_q(startMs, kMs, AV_TIME_BASE_Q), AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        error = QStringLiteral("cannot find the start in %1: %2").arg(source, AvErrorText(rc));
        return false;
    }

    struct Track {
        bool video = false;
        bool started = false; // video: its first key frame from the start is copied
        bool done = false;    // a sample at or past the end was read
    };
    std::vector<Track> tracks(in->nb_streams);
    for (int i : kept)
        tracks[size_t(i)].video = IsVideo(in->streams[i]);
    size_t open = kept.size();
    for (size_t i = 0; i < tracks.size(); ++i)
        if (outOf[i] < 0)
            tracks[i].done = true;

    AvPacketPtr packet(av_packet_alloc());
    if (!packet) {
        error = QStringLiteral("out of memory");
        return false;
    }
    const std::int64_t totalMs = toMs - startMs;
    int reads = 0;
    while (open > 0 && (rc = av_read_frame(in.get(), packet.get())) >= 0) {
        const size_t s = size_t(packet->stream_index);
        Track &track = tracks[s];
        if (track.done) {
            av_packet_unref(packet.get());
            continue;
        }
        AVStream *ist = in->streams[s];
        AVStream *ost = out->streams[outOf[s]];
        const std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        const std::int64_t atMs = ts == AV_NOPTS_VALUE ? startMs : av_rescale_q(ts, ist->time_base, kMs);
        if (progress && ++reads % 64 == 0 &&
            !progress(std::clamp(atMs - startMs, std::int64_t(0), totalMs), totalMs)) {
            m_cancelled = true;
            error = QStringLiteral("cancelled");
            return false;
        }
        if (atMs >= toMs) {
            track.done = true;
            --open;
            av_packet_unref(packet.get());
            continue;
        }
        bool copy = atMs >= startMs;
        if (track.video && !track.started)
            track.started = copy = copy && (packet->flags & AV_PKT_FLAG_KEY);
        if (ist == dataTrack && packet->size <= 2)
            copy = false; // padding: no line
        if (!copy) {
            av_packet_unref(packet.get());
            continue;
        }
        const std::int64_t shift = av_rescale_q(startMs, kMs, ist->time_base);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= shift;
        if (ist == dataTrack) {
            // A line lasts until the next one; the last one in the clip until its end.
            const std::int64_t endTs = av_rescale_q(toMs, kMs, ist->time_base) - shift;
            if (packet->duration <= 0 || packet->pts + packet->duration > endTs)
                packet->duration = std::max<std::int64_t>(0, endTs - packet->pts);
        }
        av_packet_rescale_ts(packet.get(), ist->time_base, ost->time_base);
        packet->stream_index = ost->index;
        packet->pos = -1;
        rc = av_write_frame(out.get(), packet.get());
        av_packet_unref(packet.get());
        if (rc < 0) {
            error = QStringLiteral("cannot write %1: %2").arg(outPath, AvErrorText(rc));
            return false;
        }
    }
    if (rc < 0 && rc != AVERROR_EOF) {
        error = QStringLiteral("cannot read %1: %2").arg(source, AvErrorText(rc));
        return false;
    }
    rc = av_write_trailer(out.get());
    if (rc < 0) {
        error = QStringLiteral("cannot finish %1: %2").arg(outPath, AvErrorText(rc));
        return false;
    }
    QString closing;
    if (!CloseOutput(out.get(), closing)) {
        error = QStringLiteral("cannot finish %1: %2").arg(outPath, closing);
        return false;
    }
    if (progress)
        progress(totalMs, totalMs);
    return true;
}

} // namespace exporting
