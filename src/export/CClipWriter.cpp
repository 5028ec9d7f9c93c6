#include "export/CClipWriter.h"

#include "export/AvRecording.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>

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

// Pictures, sound and the data track; anything else (time codes, chapters) stays behind.
std::vector<int> KeptStreams(AVFormatContext *in)
{
    const AVStream *dataTrack = DataTrackOf(in);
    std::vector<int> kept;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVStream *st = in->streams[i];
        if (IsVideo(st) || st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO || st == dataTrack)
            kept.push_back(int(i));
    }
    return kept;
}

// The first difference between two kept tracks that a joined clip cannot
// carry; empty when there is none.
QString TrackDifference(const AVCodecParameters *a, const AVCodecParameters *b)
{
    if (a->codec_type != b->codec_type)
        return QStringLiteral("a track of another kind");
    if (a->codec_id != b->codec_id)
        return QStringLiteral("another codec (%1, %2)")
            .arg(QString::fromLatin1(avcodec_get_name(a->codec_id)),
                 QString::fromLatin1(avcodec_get_name(b->codec_id)));
    if (a->codec_type == AVMEDIA_TYPE_VIDEO && (a->width != b->width || a->height != b->height))
        return QStringLiteral("another picture size (%1x%2, %3x%4)")
            .arg(a->width)
            .arg(a->height)
            .arg(b->width)
            .arg(b->height);
    if (a->codec_type == AVMEDIA_TYPE_AUDIO &&
        (a->sample_rate != b->sample_rate || a->ch_layout.nb_channels != b->ch_layout.nb_channels))
        return QStringLiteral("another sound format");
    if (a->codec_type != AVMEDIA_TYPE_SUBTITLE &&
        QByteArrayView(a->extradata, a->extradata_size) != QByteArrayView(b->extradata, b->extradata_size))
        return QStringLiteral("another codec set-up (%1)")
            .arg(QString::fromLatin1(avcodec_get_name(a->codec_id)));
    return {};
}

} // namespace

bool CClipWriter::SameTracks(const QStringList &files, QString &why)
{
    std::vector<AvInputPtr> inputs;
    for (const QString &file : files) {
        AvInputPtr in = OpenRecording(file, why);
        if (!in)
            return false;
        inputs.push_back(std::move(in));
    }
    for (size_t k = 1; k < inputs.size(); ++k) {
        const std::vector<int> a = KeptStreams(inputs[0].get()), b = KeptStreams(inputs[k].get());
        QString difference = a.size() != b.size() ? QStringLiteral("another number of tracks") : QString();
        for (size_t i = 0; difference.isEmpty() && i < a.size(); ++i)
            difference =
                TrackDifference(inputs[0]->streams[a[i]]->codecpar, inputs[k]->streams[b[i]]->codecpar);
        if (!difference.isEmpty()) {
            why = QStringLiteral("%1 has %2 than %3")
                      .arg(QFileInfo(files[k]).fileName(), difference, QFileInfo(files[0]).fileName());
            return false;
        }
    }
    return true;
}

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

namespace
{

// Copies the parts' packets into the open muxer, part after part.
class PartCopy
{
public:
    PartCopy(AVFormatContext *out, const QString &outPath, std::int64_t totalMs,
             const CClipWriter::Progress &progress)
        : m_out(out), m_outPath(outPath), m_totalMs(totalMs), m_progress(progress),
          m_lastDts(out->nb_streams, std::numeric_limits<std::int64_t>::min())
    {
    }

    // The part's packets from its start to before its end, placed at baseMs.
    // A part that continues the one before it (from its own start) brings
    // the samples placed before its start too: the sound's priming frame,
    // which its decoder needs.
    bool Copy(AVFormatContext *in, const CClipWriter::Part &part, std::int64_t baseMs, bool continues,
              QString &error);
    bool Cancelled() const { return m_cancelled; }

private:
    struct Track {
        bool video = false;
        bool started = false; // video: its first key frame from the start is copied
        bool done = false;    // a sample at or past the end was read
        int out = -1;
    };
    bool Put(AVPacket *packet, QString &error);

    AVFormatContext *m_out;
    QString m_outPath;
    std::int64_t m_totalMs;
    const CClipWriter::Progress &m_progress;
    std::vector<std::int64_t> m_lastDts;
    int m_reads = 0;
    bool m_cancelled = false;
};

bool PartCopy::Copy(AVFormatContext *in, const CClipWriter::Part &part, std::int64_t baseMs, bool continues,
                    QString &error)
{
    // Every track is placed at or before the start; packets come in the
    // order they are stored, so the copy keeps the recorder's interleaving.
    // A part from its own start reads the file as opened: a seek to 0 would
    // pass over what lies before it.
    int rc = continues ? 0
                       : av_seek_frame(in, -1, av_rescale_q(part.startMs, kMs, AV_TIME_BASE_Q),
                                       AVSEEK_FLAG_BACKWARD);
    if (rc < 0) {
        error = QStringLiteral("cannot find the start in %1: %2").arg(part.source, AvErrorText(rc));
        return false;
    }
    const AVStream *dataTrack = DataTrackOf(in);
    const std::vector<int> kept = KeptStreams(in);
    std::vector<Track> tracks(in->nb_streams, Track{false, false, true, -1});
    for (size_t j = 0; j < kept.size(); ++j)
        tracks[size_t(kept[j])] = Track{IsVideo(in->streams[kept[j]]), false, false, int(j)};
    size_t open = kept.size();

    AvPacketPtr packet(av_packet_alloc());
    if (!packet) {
        error = QStringLiteral("out of memory");
        return false;
    }
    while (open > 0 && (rc = av_read_frame(in, packet.get())) >= 0) {
        Track &track = tracks[size_t(packet->stream_index)];
        if (track.done) {
            av_packet_unref(packet.get());
            continue;
        }
        AVStream *ist = in->streams[packet->stream_index];
        const std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        const std::int64_t atMs = ts == AV_NOPTS_VALUE ? part.startMs : av_rescale_q(ts, ist->time_base, kMs);
        if (m_progress && ++m_reads % 64 == 0 &&
            !m_progress(std::clamp(baseMs + atMs - part.startMs, std::int64_t(0), m_totalMs), m_totalMs)) {
            m_cancelled = true;
            error = QStringLiteral("cancelled");
            return false;
        }
        if (atMs >= part.toMs) {
            track.done = true;
            --open;
            av_packet_unref(packet.get());
            continue;
        }
        bool copy = atMs >= part.startMs || continues;
        if (track.video && !track.started)
            track.started = copy = copy && (packet->flags & AV_PKT_FLAG_KEY);
        if (ist == dataTrack && packet->size <= 2)
            copy = false; // padding: no line
        if (!copy) {
            av_packet_unref(packet.get());
            continue;
        }
        const std::int64_t shift = av_rescale_q(part.startMs - baseMs, kMs, ist->time_base);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= shift;
        if (ist == dataTrack) {
            // A line lasts until the next one; the last one of a part until its end.
            const std::int64_t endTs = av_rescale_q(part.toMs, kMs, ist->time_base) - shift;
            if (packet->duration <= 0 || packet->pts + packet->duration > endTs)
                packet->duration = std::max<std::int64_t>(0, endTs - packet->pts);
        }
        AVStream *ost = m_out->streams[track.out];
        av_packet_rescale_ts(packet.get(), ist->time_base, ost->time_base);
        packet->stream_index = ost->index;
        if (!Put(packet.get(), error))
            return false;
    }
    if (rc < 0 && rc != AVERROR_EOF) {
        error = QStringLiteral("cannot read %1: %2").arg(part.source, AvErrorText(rc));
        return false;
    }
    return true;
}

bool PartCopy::Put(AVPacket *packet, QString &error)
{
    // Where a part's pictures decode ahead of their times, its first ones
    // may reach back into the part before: each track's decoding times keep
    // rising.
    std::int64_t &last = m_lastDts[size_t(packet->stream_index)];
    if (packet->dts != AV_NOPTS_VALUE) {
        if (packet->dts <= last) {
            packet->dts = last + 1;
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts = std::max(packet->pts, packet->dts);
        }
        last = packet->dts;
    }
    packet->pos = -1;
    const int rc = av_write_frame(m_out, packet);
    av_packet_unref(packet);
    if (rc < 0) {
        error = QStringLiteral("cannot write %1: %2").arg(m_outPath, AvErrorText(rc));
        return false;
    }
    return true;
}

} // namespace

bool CClipWriter::Write(const QString &source, const QString &outPath, std::int64_t startMs,
                        std::int64_t toMs, const Progress &progress, QString &error)
{
    return WriteJoined({Part{source, startMs, toMs}}, outPath, progress, error);
}

bool CClipWriter::WriteJoined(const std::vector<Part> &parts, const QString &outPath,
                              const Progress &progress, QString &error)
{
    m_cancelled = false;
    QStringList files;
    std::int64_t totalMs = 0;
    for (const Part &part : parts) {
        if (part.toMs <= part.startMs) {
            error = QStringLiteral("the clip would be empty");
            return false;
        }
        files << part.source;
        totalMs += part.toMs - part.startMs;
    }
    if (parts.empty()) {
        error = QStringLiteral("the clip would be empty");
        return false;
    }
    if (parts.size() > 1 && !SameTracks(files, error))
        return false;
    std::vector<AvInputPtr> inputs;
    for (const QString &file : files) {
        inputs.push_back(OpenRecording(file, error));
        if (!inputs.back())
            return false;
    }
    AVFormatContext *in = inputs.front().get();
    const AVStream *dataTrack = DataTrackOf(in);
    const std::vector<int> kept = KeptStreams(in);

    const QByteArray file = QFile::encodeName(outPath);
    AVFormatContext *raw = nullptr;
    int rc = avformat_alloc_output_context2(&raw, nullptr, MuxerFor(in, kept), file.constData());
    AvOutputPtr out(raw);
    if (rc < 0 || !out) {
        error = QStringLiteral("cannot create the muxer: %1").arg(AvErrorText(rc));
        return false;
    }
    av_dict_copy(&out->metadata, in->metadata, 0);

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

    PartCopy copy(out.get(), outPath, totalMs, progress);
    std::int64_t baseMs = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (!copy.Copy(inputs[k].get(), parts[k], baseMs, k > 0 && parts[k].startMs == 0, error)) {
            m_cancelled = copy.Cancelled();
            return false;
        }
        baseMs += parts[k].toMs - parts[k].startMs;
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
