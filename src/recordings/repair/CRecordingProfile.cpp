/*
 * Learns from a finished recording how its recorder lays out samples: their form, sizes and
 * spacing, and the pattern in which the tracks alternate in storage. Learn picks the tracks with
 * AddTrack and gathers one entry per sample from the container's index. CheckForms then reads
 * sample bytes to confirm that the probes recognise them, and LearnChunks turns the entries,
 * sorted by file position, into chunk statistics. The steps share the track list, in which a
 * track's place is its number everywhere else; the container's own stream index is kept apart
 * because skipped streams make the two differ.
 */
#include "recordings/repair/CRecordingProfile.h"

#include "recordings/repair/CAacForm.h"
#include "recordings/repair/CDataLineForm.h"
#include "recordings/repair/CH264Form.h"
#include "recordings/repair/CMp4TopLevel.h"

#include <QFile>

#include <algorithm>
#include <numeric>

namespace recordings
{

namespace
{

// Samples of each track whose form is checked against the probes.
constexpr int kCheckedSamples = 150;
// Share of those that may fail before the reference counts as unknown.
constexpr double kMaxFailedShare = 0.02;

// FFmpeg keeps its PCM codec ids together between these two values, so a range test covers them.
bool IsPcm(AVCodecID id)
{
    return id >= AV_CODEC_ID_FIRST_AUDIO && id < AV_CODEC_ID_ADPCM_IMA_QT;
}

bool IsDataTrack(const AVCodecParameters *par)
{
    return par->codec_type == AVMEDIA_TYPE_SUBTITLE &&
           (par->codec_id == AV_CODEC_ID_MOV_TEXT || par->codec_tag == MKTAG('t', 'x', '3', 'g') ||
            par->codec_tag == MKTAG('t', 'e', 'x', 't'));
}

// The map is walked in ascending order and only a higher count replaces the best, so a tie goes to
// the smallest value: {5, 3, 5, 3} gives 3. An empty list gives T{}.
template <typename T> T Mode(const std::vector<T> &values)
{
    std::map<T, int> counts;
    for (T v : values)
        ++counts[v];
    T best{};
    int most = 0;
    for (const auto &[v, n] : counts)
        if (n > most) {
            best = v;
            most = n;
        }
    return best;
}

// Takes a copy because nth_element reorders it. With an even count the upper of the two middle
// values is returned: {4, 1, 3, 2} gives 3.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Gives an empty array on a bad size or a failed seek, and fewer bytes than asked for near the end
// of the file, so callers must look at the size they get.
QByteArray ReadAt(QFile &file, qint64 pos, qint64 size)
{
    if (size < 0 || size > (64 << 20) || !file.seek(pos))
        return {};
    return file.read(size);
}

} // namespace

// The share of chunks holding at least n samples that went on past n. With two chunks of 1 sample,
// six of 2 and two of 3, n = 2 gives 2 / 8 = 0.25, and n = 3 gives 0. An n larger than the chunks
// seen also gives 0.
double TrackProfile::ContinueChance(int n) const
{
    int atLeast = 0, more = 0;
    for (const auto &[size, count] : chunkSizes) {
        if (size >= n)
            atLeast += count;
        if (size > n)
            more += count;
    }
    return atLeast > 0 ? double(more) / atLeast : 0.0;
}

// False means that the whole reference is unusable. A stream of another kind returns true without
// being added, so a cover picture or an unknown track does not stop the learning.
bool CRecordingProfile::AddTrack(const AVStream *st, QString &error)
{
    const AVCodecParameters *par = st->codecpar;
    TrackProfile t;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
        if (par->codec_id != AV_CODEC_ID_H264) {
            error = QStringLiteral("its video is %1, and only H.264 video can be rebuilt")
                        .arg(QString::fromLatin1(avcodec_get_name(par->codec_id)));
            return false;
        }
        t.form = SampleForm::H264;
        t.name = "video";
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->codec_id == AV_CODEC_ID_AAC) {
        t.form = SampleForm::Aac;
        t.name = "audio";
    } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && IsPcm(par->codec_id)) {
        t.form = SampleForm::Pcm;
        t.name = "audio";
    } else if (IsDataTrack(par)) {
        t.form = SampleForm::DataLines;
        t.name = "data";
    } else {
        return true; // a track the rebuild does not carry
    }
    t.streamIndex = st->index;
    t.timeBase = st->time_base;
    t.par.reset(avcodec_parameters_alloc());
    if (!t.par || avcodec_parameters_copy(t.par.get(), par) < 0) {
        error = QStringLiteral("out of memory");
        return false;
    }
    // The first H.264 track becomes the clock the other tracks are measured against. Its number is
    // the list's size before the push below.
    if (t.form == SampleForm::H264 && m_clock < 0)
        m_clock = int(m_tracks.size());
    m_tracks.push_back(std::move(t));
    return true;
}

bool CRecordingProfile::Learn(const QString &referencePath, QString &error)
{
    *this = CRecordingProfile();
    CMp4TopLevel top;
    top.Read(referencePath);
    if (top.GetState() != CMp4TopLevel::State::Complete) {
        error = top.GetState() == CMp4TopLevel::State::CutShort ? QStringLiteral("it is cut short itself")
                                                                : QStringLiteral("it is not a recording");
        return false;
    }
    m_brand = top.MajorBrand();

    AVFormatContext *raw = nullptr;
    const QByteArray name = QFile::encodeName(referencePath);
    AVDictionary *options = nullptr;
    // The index is read while the file is opened, which is all the sample loop below needs. A
    // failed open leaves no context behind, so ownership is taken only after this test.
    if (avformat_open_input(&raw, name.constData(), av_find_input_format("mov"), &options) < 0) {
        av_dict_free(&options);
        error = QStringLiteral("it cannot be read");
        return false;
    }
    av_dict_free(&options);
    platform::AvInputPtr input(raw);

    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (!AddTrack(input->streams[i], error))
            return false;
    if (m_clock < 0) {
        error = QStringLiteral("it has no video track");
        return false;
    }

    std::vector<Entry> entries;
    int64_t mediaBytes = 0;
    double seconds = 0;
    for (size_t k = 0; k < m_tracks.size(); ++k) {
        TrackProfile &t = m_tracks[k];
        AVStream *st = input->streams[t.streamIndex];
        const int count = avformat_index_get_entries_count(st);
        std::vector<int64_t> steps, sizes;
        int64_t last = AV_NOPTS_VALUE;
        for (int i = 0; i < count; ++i) {
            // Empty entries hold no bytes to find in the media data, and counting them would drag
            // minSize down to 0.
            const AVIndexEntry *e = avformat_index_get_entry(st, i);
            if (!e || e->size <= 0)
                continue;
            entries.push_back({e->pos, e->size, int(k), e->timestamp, (e->flags & AVINDEX_KEYFRAME) != 0});
            // Only forward steps are collected, so repeated or backward times do not count. Times
            // 0, 1000, 2000, 4000 give the steps 1000, 1000, 2000 and a sampleTicks of 1000: one
            // dropped sample does not change the usual spacing.
            if (last == AV_NOPTS_VALUE)
                t.firstDts = e->timestamp;
            else if (e->timestamp > last)
                steps.push_back(e->timestamp - last);
            last = e->timestamp;
            sizes.push_back(e->size);
            mediaBytes += e->size;
        }
        if (sizes.empty()) {
            error = QStringLiteral("its %1 track is empty").arg(QString::fromLatin1(t.name));
            return false;
        }
        t.minSize = *std::min_element(sizes.begin(), sizes.end());
        t.maxSize = *std::max_element(sizes.begin(), sizes.end());
        t.sampleTicks = steps.empty() ? 1 : Mode(steps);
        // The index is all that was read: the frame size the muxer wants
        // for its sound tracks comes from the frames' spacing.
        if (t.form == SampleForm::Aac && t.par->frame_size <= 0 && t.timeBase.den == t.par->sample_rate)
            t.par->frame_size = int(t.sampleTicks);
        if (t.form == SampleForm::Pcm) {
            // Runs of PCM are taken in pieces of the largest size that every
            // piece of the reference (but the last) is made of.
            const int block = std::max(1, t.par->block_align > 0
                                              ? t.par->block_align
                                              : t.par->ch_layout.nb_channels *
                                                    std::max(1, av_get_bits_per_sample(t.par->codec_id) / 8));
            int64_t unit = 0;
            // The last piece is left out because it may be a short remainder. Sizes 4096, 8192,
            // 1500 give gcd(gcd(0, 4096), 8192) = 4096.
            for (size_t i = 0; i + 1 < sizes.size(); ++i)
                unit = std::gcd(unit, sizes[i]);
            // With a single piece the loop above does not run, and that piece's own size serves as
            // the unit.
            if (unit <= 0)
                unit = sizes.front();
            // Rounded down to whole blocks, and one block at least, so that a piece does not split
            // a sample frame between channels. With 4-byte blocks, 4096 stays as it is and gives
            // 1024 ticks, while 4098 becomes 4096.
            unit = std::max<int64_t>(block, unit - unit % block);
            t.pcmUnit = unit;
            t.sampleTicks = unit / block;
            t.minSize = t.maxSize = unit;
        }
        // The length is the end of the longest track, its last sample's duration included, so that
        // the byte rate below covers the tracks together.
        if (last != AV_NOPTS_VALUE)
            seconds = std::max(seconds, double(last + t.sampleTicks) * av_q2d(t.timeBase));
    }
    m_bytesPerSecond = seconds > 0 ? double(mediaBytes) / seconds : 0;

    if (!CheckForms(referencePath, entries, error))
        return false;

    // Pictures stored out of display order (B-frames) need composition times
    // the media data does not hold.
    platform::AvPacketPtr packet(av_packet_alloc());
    // A picture whose presentation time differs from its decoding time gives reordering away. The
    // limit of 200 counts packets of all streams, sound and data included, not pictures alone.
    for (int n = 0; packet && n < 200 && av_read_frame(input.get(), packet.get()) >= 0; ++n) {
        const AVStream *st = input->streams[packet->stream_index];
        const bool reordered = st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                               packet->pts != AV_NOPTS_VALUE && packet->pts != packet->dts;
        av_packet_unref(packet.get());
        if (reordered) {
            error = QStringLiteral("its pictures are stored out of display order (B-frames)");
            return false;
        }
    }

    // Until now the entries were grouped by track, in the order of each track's index. Chunks are
    // runs in the file, so they show up only in storage order.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.pos < b.pos; });
    LearnChunks(entries);
    return true;
}

// Expects entries in storage order and works in three passes: the clock's time at each position,
// the samples stored ahead of each picture, then the chunks themselves, whose measurements are
// condensed at the end.
void CRecordingProfile::LearnChunks(std::vector<Entry> &entries)
{
    for (TrackProfile &t : m_tracks)
        t.followers.assign(m_tracks.size(), 0);

    // The clock's time at each storage position: the decoding time of the
    // next picture of the first video track stored there or after.
    std::vector<double> nextClock(entries.size() + 1, -1);
    // Runs backwards so that each entry can take over the time found after it. For picture 0.00,
    // sound, sound, picture 0.04 the result is 0.00, 0.04, 0.04, 0.04. Entries after the last
    // picture keep -1, which means no clock.
    for (size_t i = entries.size(); i-- > 0;) {
        const Entry &e = entries[i];
        nextClock[i] = e.track == m_clock ? double(e.dts) * av_q2d(m_tracks[size_t(m_clock)].timeBase)
                                          : nextClock[i + 1];
    }

    std::vector<int64_t> stored(m_tracks.size(), 0);
    for (const Entry &e : entries) {
        const TrackProfile &t = m_tracks[size_t(e.track)];
        if (e.track == m_clock) {
            // Stored as sound, sound, picture, sound, picture, the sound track gets 2 and 3: entry
            // n tells how many of its samples lie before the clock's picture n.
            for (size_t k = 0; k < m_tracks.size(); ++k)
                if (int(k) != m_clock)
                    m_tracks[k].storedBeforePicture.push_back(stored[k]);
        }
        // PCM is counted in units of pcmUnit, as the chunk sizes below are, because the index may
        // hold several units in one entry. A piece shorter than a unit still counts as one.
        stored[size_t(e.track)] += t.form == SampleForm::Pcm ? std::max<int64_t>(1, e.size / t.pcmUnit) : 1;
    }

    std::vector<std::vector<double>> leads(m_tracks.size());
    std::vector<std::vector<std::vector<int>>> steps(m_tracks.size(),
                                                     std::vector<std::vector<int>>(m_tracks.size()));
    // Turns a decoding time into a picture number within its own track, which makes tracks with
    // different time bases or start times comparable.
    const auto pictureIndex = [this](const Entry &e) {
        const TrackProfile &t = m_tracks[size_t(e.track)];
        return t.sampleTicks > 0 ? int((e.dts - t.firstDts) / t.sampleTicks) : 0;
    };
    int previous = -1;
    size_t previousLast = 0; // the entry that ended the previous chunk
    size_t i = 0;
    while (i < entries.size()) {
        const int track = entries[i].track;
        TrackProfile &t = m_tracks[size_t(track)];
        size_t j = i + 1;
        int64_t bytes = entries[i].size;
        // A chunk is a run of one track's samples with no byte between them. A hole ends it too,
        // so a track can be counted as its own follower.
        while (j < entries.size() && entries[j].track == track &&
               entries[j].pos == entries[j - 1].pos + entries[j - 1].size) {
            bytes += entries[j].size;
            ++j;
        }
        const int count =
            t.form == SampleForm::Pcm ? int(std::max<int64_t>(1, bytes / t.pcmUnit)) : int(j - i);
        ++t.chunkSizes[count];
        ++t.chunks;
        t.maxPerChunk = std::max(t.maxPerChunk, count);
        if (previous < 0)
            ++t.opens;
        else
            ++m_tracks[size_t(previous)].followers[size_t(track)];
        // For two video tracks, how far the picture number moves when storage passes from one to
        // the other. Stored as A0 B0 A1 B1, the step from A to B is 0 and from B to A it is 1.
        if (previous >= 0 && previous != track && t.form == SampleForm::H264 &&
            m_tracks[size_t(previous)].form == SampleForm::H264)
            steps[size_t(previous)][size_t(track)].push_back(pictureIndex(entries[i]) -
                                                             pictureIndex(entries[previousLast]));
        previousLast = j - 1;
        // Negative when the chunk's first sample is earlier than the next picture: sound of 1.00 s
        // stored before a picture of 1.04 s gives -0.04. Chunks after the last picture have no
        // clock to compare with and are left out.
        if (track != m_clock && nextClock[i] >= 0)
            leads[size_t(track)].push_back(double(entries[i].dts) * av_q2d(t.timeBase) - nextClock[i]);
        previous = track;
        i = j;
    }
    // The median keeps a few odd chunks from shifting the lead, and the most frequent step does
    // the same for pictures. Pairs of tracks that did not follow one another keep kNoStep, since 0
    // is a real step.
    for (size_t k = 0; k < m_tracks.size(); ++k) {
        m_tracks[k].hasLead = !leads[k].empty();
        m_tracks[k].leadSeconds = Median(leads[k]);
        m_tracks[k].pictureStep.assign(m_tracks.size(), TrackProfile::kNoStep);
        for (size_t u = 0; u < m_tracks.size(); ++u)
            if (!steps[k][u].empty())
                m_tracks[k].pictureStep[u] = Mode(steps[k][u]);
    }
}

// Besides checking samples, this fills in what only their bytes can show: the key frame spacing,
// the frame_num behaviour, the first bytes of AAC frames and the timing of data lines. It relies
// on entries holding each track's samples in index order, because it counts them as it goes.
bool CRecordingProfile::CheckForms(const QString &path, const std::vector<Entry> &entries, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("it cannot be read");
        return false;
    }
    for (size_t k = 0; k < m_tracks.size(); ++k) {
        TrackProfile &t = m_tracks[k];
        std::vector<const Entry *> own;
        for (const Entry &e : entries)
            if (e.track == int(k))
                own.push_back(&e);
        int failed = 0, checked = 0;
        // The share must exceed the limit: of 150 checked samples 3 may fail (0.02), but 4 may
        // not. A track with nothing checked passes.
        const auto judge = [&](const char *what) {
            if (checked > 0 && double(failed) / checked > kMaxFailedShare) {
                error = QStringLiteral("its %1 samples are not in a form the rebuild knows")
                            .arg(QString::fromLatin1(what));
                return false;
            }
            return true;
        };
        switch (t.form) {
        case SampleForm::H264: {
            CH264Form form;
            if (!form.Init(t.par->extradata, t.par->extradata_size, error))
                return false;
            // Leaves room for pictures larger than the reference had: four times its largest, and
            // 1 MiB at the least.
            form.SetMaxSampleSize(std::max<qint64>(t.maxSize * 4, 1 << 20));
            // The key frames' spacing, and whether frame_num counts the
            // frames since the last key frame (as it does without B-frames).
            std::vector<int> keys;
            for (size_t i = 0; i < own.size(); ++i)
                if (own[i]->key)
                    keys.push_back(int(i));
            // Looks at the whole track, not just the checked samples. Keys at 0, 30, 60 give 30;
            // keys at 0, 30, 55, or a first key that is not the first picture, give 0 for no fixed
            // spacing.
            if (keys.size() >= 2) {
                const int step = keys[1] - keys[0];
                bool regular = keys.front() == 0 && step > 0;
                for (size_t i = 1; regular && i < keys.size(); ++i)
                    regular = keys[i] - keys[i - 1] == step;
                t.keyInterval = regular ? step : 0;
            }
            bool counts = true;
            int sinceKey = -1;
            for (size_t i = 0; i < own.size() && checked < kCheckedSamples; ++i, ++checked) {
                const QByteArray bytes = ReadAt(file, own[i]->pos, own[i]->size);
                const SampleProbe p =
                    form.Probe(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size());
                // The probe has to find the end of the picture where the index puts it. One that
                // cannot be read so also breaks the count of frames since the key, so frame_num is
                // no longer relied on.
                if (p.status != SampleProbe::Complete || p.length != own[i]->size) {
                    ++failed;
                    counts = false;
                    continue;
                }
                // Stays at -1 until the first key frame, because there is nothing to count from
                // before it. The count wraps as frame_num does: with a MaxFrameNum of 16, the 17th
                // frame after a key must carry 17 % 16 = 1.
                sinceKey = p.key ? 0 : (sinceKey >= 0 ? sinceKey + 1 : -1);
                if (sinceKey >= 0 && p.frameNum != sinceKey % form.MaxFrameNum())
                    counts = false;
            }
            // One picture alone would agree with nearly any numbering, so at least two have to be
            // checked.
            t.frameNumCounts = counts && checked > 1;
            t.maxFrameNum = form.MaxFrameNum();
            if (!judge("video"))
                return false;
            break;
        }
        case SampleForm::Aac: {
            CAacForm form;
            if (!form.Init(t.par.get(), error))
                return false;
            for (size_t i = 0; i < own.size() && checked < kCheckedSamples; ++i, ++checked) {
                // The frame and what the file holds after it, as the walk
                // will see it.
                const QByteArray bytes = ReadAt(file, own[i]->pos, 3 * form.MaxFrameBytes());
                const SampleProbe p =
                    form.Probe(reinterpret_cast<const uint8_t *>(bytes.constData()), bytes.size());
                if (p.status != SampleProbe::Complete || p.length != own[i]->size)
                    ++failed;
            }
            // Takes in up to 600 frames, more than are probed, as one byte each is cheap to read.
            // They are kept in order and with repeats, so their frequencies are kept too.
            for (size_t i = 0; i < own.size() && i < size_t(4 * kCheckedSamples); ++i) {
                const QByteArray first = ReadAt(file, own[i]->pos, 1);
                if (!first.isEmpty())
                    t.firstBytes.push_back(uint8_t(first[0]));
            }
            if (!judge("audio"))
                return false;
            break;
        }
        case SampleForm::DataLines: {
            std::vector<std::pair<char, int64_t>> lines;
            // Goes through the whole track rather than the first 150 samples, because the timing
            // learned below needs the complete list of lines.
            for (const Entry *e : own) {
                const QByteArray bytes = ReadAt(file, e->pos, e->size);
                if (bytes.size() < 2)
                    continue;
                // A sample is a 16-bit big-endian length followed by the text: 00 05 and five
                // bytes make a sample of 7.
                const int length = (uint8_t(bytes[0]) << 8) | uint8_t(bytes[1]);
                // A zero length is an empty sample, noted for the track but left out of the
                // failure share.
                if (length == 0) {
                    t.emptySamples = true;
                    continue;
                }
                ++checked;
                // The length must account for the whole sample. As it is at least 1 here, a line
                // that passes has a bytes[2] to serve as its kind.
                if (2 + length != bytes.size() || !CDataLineForm::IsLine(QByteArrayView(bytes).sliced(2))) {
                    ++failed;
                    continue;
                }
                // Brought to milliseconds so that line times do not depend on the track's time
                // base.
                const int64_t ms = av_rescale_q(e->dts, t.timeBase, AVRational{1, 1000});
                lines.emplace_back(bytes[2], ms);
            }
            LearnLineTimes(lines, t);
            // Lines the grammar does not know stay behind in a rebuild; a
            // few of them do not make the reference useless.
            if (checked > 0 && double(failed) / checked > 0.5) {
                error = QStringLiteral("its data lines are not in a form the rebuild knows");
                return false;
            }
            break;
        }
        // Raw sound has no structure a probe could check; its unit size was settled from the
        // index.
        case SampleForm::Pcm:
            break;
        }
    }
    return true;
}

// Groups the lines by first character and works out a start and period for each group. A kind at
// 0, 1000, 2000 ms gets start 0 and period 1000. With a further line at 3100 the usual step is
// still 1000, but the period becomes 0, as it does for a kind seen only once.
void CRecordingProfile::LearnLineTimes(const std::vector<std::pair<char, int64_t>> &lines,
                                       TrackProfile &track)
{
    std::map<char, std::vector<int64_t>> times;
    for (const auto &[kind, ms] : lines)
        times[kind].push_back(ms);
    for (const auto &[kind, list] : times) {
        LineGrid grid;
        grid.firstMs = list.front();
        std::vector<int64_t> steps;
        for (size_t i = 1; i < list.size(); ++i)
            steps.push_back(list[i] - list[i - 1]);
        const int64_t period = steps.empty() ? 0 : Mode(steps);
        // Only a kind whose every line keeps the period can be timed by
        // counting its lines.
        const bool regular = period > 0 && std::all_of(steps.begin(), steps.end(),
                                                       [period](int64_t s) { return s == period; });
        grid.periodMs = regular ? period : 0;
        track.grids[kind] = grid;
    }
}

} // namespace recordings
