/*
 * Copies the kept samples from the cut file into a new MP4 or MOV through libavformat, without
 * encoding them again. It first counts what each track keeps, since that decides which streams
 * exist, then writes the header, one packet per kept sample in list order, and the trailer. The
 * times list must have an entry for each sample at the same index. A failure or a cancel returns
 * false with a message in error and may leave a partial file at outPath, which is the caller's to
 * deal with.
 */
#include "recordings/repair/CRecoveredFileWriter.h"

#include "platform/ReadAt.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace recordings
{

namespace
{

constexpr AVRational kDataTimeBase{1, 90000}; // a coarser base makes the muxer pad with empty samples

QString AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Closes a file descriptor when it goes out of scope.
struct FileHandle {
    int fd = -1;
    ~FileHandle()
    {
        // 0 is a valid descriptor, so only negative values mean that nothing is open.
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

bool CRecoveredFileWriter::Write(const QString &outPath, const CRecordingProfile &profile,
                                 const QString &sourcePath, const std::vector<FoundSample> &samples,
                                 const std::vector<CSampleTimeline::Time> &times, const Progress &progress,
                                 QString &error)
{
    // Reset so that a writer used again does not report an earlier cancel.
    m_cancelled = false;
    const std::vector<TrackProfile> &tracks = profile.Tracks();
    std::vector<int> used(tracks.size(), 0);
    qint64 total = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (times[i].keep) {
            ++used[size_t(samples[i].track)];
            ++total;
        }

    FileHandle source;
    source.fd = ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_CLOEXEC);
    if (source.fd < 0) {
        error = QStringLiteral("cannot read %1").arg(sourcePath);
        return false;
    }

    const QByteArray file = QFile::encodeName(outPath);
    AVFormatContext *raw = nullptr;
    // The muxer is named outright, so the extension of the output path, which may be a temporary
    // one, plays no part in the choice.
    int rc = avformat_alloc_output_context2(&raw, nullptr, profile.MuxerName(), file.constData());
    platform::AvOutputPtr out(raw);
    if (rc < 0 || !out) {
        error = QStringLiteral("cannot create the muxer: %1").arg(AvError(rc));
        return false;
    }

    // Output stream of each track that has samples (-1 for none).
    std::vector<int> streamOf(tracks.size(), -1);
    // Tracks that keep nothing get no stream, so stream and track numbers can differ: if tracks 0
    // and 2 of three have samples, streamOf becomes 0, -1, 1.
    for (size_t k = 0; k < tracks.size(); ++k) {
        if (used[k] == 0)
            continue;
        AVStream *st = avformat_new_stream(out.get(), nullptr);
        if (!st || avcodec_parameters_copy(st->codecpar, tracks[k].par.get()) < 0) {
            error = QStringLiteral("out of memory");
            return false;
        }
        if (tracks[k].form == SampleForm::DataLines) {
            st->codecpar->codec_tag = MKTAG('t', 'x', '3', 'g');
            st->time_base = kDataTimeBase;
        } else {
            st->time_base = tracks[k].timeBase;
            // A tag the muxer does not know for the codec is left to it.
            const unsigned tag = st->codecpar->codec_tag;
            // The lookup gives AV_CODEC_ID_NONE for an unknown tag, which then differs from the
            // codec id. A tag of 0 lets the muxer pick its own.
            if (tag && av_codec_get_id(out->oformat->codec_tag, tag) != st->codecpar->codec_id)
                st->codecpar->codec_tag = 0;
        }
        streamOf[k] = st->index;
    }

    rc = avio_open(&out->pb, file.constData(), AVIO_FLAG_WRITE);
    if (rc < 0) {
        error = QStringLiteral("cannot write %1: %2").arg(outPath, AvError(rc));
        return false;
    }
    // The muxer may replace the time bases asked for above, so packet times are scaled to
    // st->time_base as it stands after this call.
    rc = avformat_write_header(out.get(), nullptr);
    if (rc < 0) {
        error = QStringLiteral("cannot start the rebuilt file: %1").arg(AvError(rc));
        return false;
    }

    platform::AvPacketPtr packet(av_packet_alloc());
    if (!packet) {
        error = QStringLiteral("out of memory");
        return false;
    }
    // PCM in these files keeps no times of its own, only its order: sound
    // lost to damage is written as silence, so what follows stays in step.
    std::vector<int64_t> pcmNext(tracks.size(), AV_NOPTS_VALUE);
    // Writes silent packets of pcmUnit bytes from one time up to, but not including, another. With
    // 1024 ticks a sample, a hole from 2048 to 5120 gets packets at 2048, 3072 and 4096. Returns 0
    // or a negative libav error.
    const auto fillSilence = [&](const TrackProfile &t, AVStream *st, int64_t from, int64_t until) {
        // Unsigned 8-bit sound has its midpoint at 0x80; zero bytes there would be full
        // deflection, not silence.
        const int unsigned8 = t.par->codec_id == AV_CODEC_ID_PCM_U8 ? 0x80 : 0;
        for (int64_t at = from; at < until; at += t.sampleTicks) {
            if (av_new_packet(packet.get(), int(t.pcmUnit)) < 0)
                return AVERROR(ENOMEM);
            memset(packet->data, unsigned8, size_t(t.pcmUnit));
            packet->dts = packet->pts = av_rescale_q(at, t.timeBase, st->time_base);
            packet->duration = av_rescale_q(t.sampleTicks, t.timeBase, st->time_base);
            packet->flags = AV_PKT_FLAG_KEY;
            packet->stream_index = st->index;
            const int r = av_write_frame(out.get(), packet.get());
            av_packet_unref(packet.get());
            if (r < 0)
                return r;
        }
        return 0;
    };
    qint64 done = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const FoundSample &s = samples[i];
        if (!times[i].keep)
            continue;
        // Asked before the first sample and then every 256 kept ones, so a cancel takes effect
        // between packets.
        if (progress && done % 256 == 0 && !progress(done, total)) {
            m_cancelled = true;
            error = QStringLiteral("cancelled");
            return false;
        }
        ++done;
        const TrackProfile &t = tracks[size_t(s.track)];
        // A kept sample was counted in used, so its track has a stream and the index here is not
        // -1.
        AVStream *st = out->streams[streamOf[size_t(s.track)]];
        if (t.form == SampleForm::Pcm) {
            int64_t &next = pcmNext[size_t(s.track)];
            // Nothing is filled before a track's first kept sample, as no end of an earlier one is
            // known yet.
            if (next != AV_NOPTS_VALUE && times[i].dts > next &&
                (rc = fillSilence(t, st, next, times[i].dts)) < 0) {
                error = QStringLiteral("cannot write the rebuilt file: %1").arg(AvError(rc));
                return false;
            }
            next = times[i].dts + times[i].duration;
        }
        rc = av_new_packet(packet.get(), int(s.size));
        if (rc < 0) {
            error = QStringLiteral("out of memory");
            return false;
        }
        // A short read ends the write, since a packet filled in part would put stray bytes into
        // the copy.
        if (platform::ReadAt(source.fd, packet->data, s.size, s.offset) != s.size) {
            av_packet_unref(packet.get());
            error = QStringLiteral("cannot read %1").arg(sourcePath);
            return false;
        }
        // For a data line at 500 in a 1/1000 base, the 1/90000 base gives 45000. Decoding and
        // display time are set equal.
        packet->dts = packet->pts = av_rescale_q(times[i].dts, t.timeBase, st->time_base);
        packet->duration = av_rescale_q(times[i].duration, t.timeBase, st->time_base);
        packet->flags = s.key ? AV_PKT_FLAG_KEY : 0;
        packet->stream_index = st->index;
        // Written in the order found: the copy keeps the recorder's layout.
        rc = av_write_frame(out.get(), packet.get());
        // av_write_frame leaves the packet with the caller, so it is released here on success and
        // failure alike, before the next sample reuses it.
        av_packet_unref(packet.get());
        if (rc < 0) {
            error = QStringLiteral("cannot write the rebuilt file: %1").arg(AvError(rc));
            return false;
        }
    }
    // Writes the index the cut file lacks; without this call the copy would not play either.
    rc = av_write_trailer(out.get());
    if (rc < 0) {
        error = QStringLiteral("cannot finish the rebuilt file: %1").arg(AvError(rc));
        return false;
    }
    return true;
}

} // namespace recordings
