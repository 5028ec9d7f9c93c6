#include "recordings/repair/CSampleTimeline.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

namespace recordings
{

namespace
{

double Seconds(int64_t ticks, AVRational base)
{
    return double(ticks) * av_q2d(base);
}

// The grid point of a line kind nearest to ms (no earlier than its first).
int64_t NearestGridPoint(const LineGrid &g, double ms)
{
    if (g.periodMs <= 0)
        return std::max<int64_t>(0, std::llround(ms));
    const double k = std::max(0.0, std::round((ms - double(g.firstMs)) / double(g.periodMs)));
    return g.firstMs + int64_t(k) * g.periodMs;
}

// The first grid point of the kind at or after `from` and after `after`.
int64_t NextGridPoint(const LineGrid &g, int64_t from, int64_t after)
{
    if (g.periodMs <= 0)
        return std::max(from, after + 1);
    const int64_t low = std::max(from, after + 1);
    if (low <= g.firstMs)
        return g.firstMs;
    const int64_t k = (low - g.firstMs + g.periodMs - 1) / g.periodMs;
    return g.firstMs + k * g.periodMs;
}

// The last grid point of the kind at or before `until` and before `before`.
int64_t PreviousGridPoint(const LineGrid &g, int64_t until, int64_t before)
{
    const int64_t high = std::min(until, before - 1);
    if (g.periodMs <= 0)
        return std::max<int64_t>(0, high);
    if (high < g.firstMs)
        return -1;
    return g.firstMs + (high - g.firstMs) / g.periodMs * g.periodMs;
}

} // namespace

struct CSampleTimeline::Context {
    const CRecordingProfile &profile;
    const std::vector<FoundSample> &samples;
    std::vector<Time> times;
    std::vector<double> nextClock; // seconds of the next clock picture at or after each sample; < 0: none
};

std::vector<CSampleTimeline::Time> CSampleTimeline::Assign(const CRecordingProfile &profile,
                                                           const std::vector<FoundSample> &samples) const
{
    Context c{profile, samples, std::vector<Time>(samples.size()), {}};
    const std::vector<TrackProfile> &tracks = profile.Tracks();
    for (size_t t = 0; t < tracks.size(); ++t)
        if (tracks[t].form == SampleForm::H264)
            TimePictures(c, int(t));

    const int clock = profile.ClockTrack();
    c.nextClock.assign(samples.size() + 1, -1);
    for (size_t i = samples.size(); i-- > 0;)
        c.nextClock[i] = samples[i].track == clock && c.times[i].keep
                             ? Seconds(c.times[i].dts, tracks[size_t(clock)].timeBase)
                             : c.nextClock[i + 1];
    // Past the last picture the clock runs on at the frame rate.
    double lastClock = -1;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].track == clock && c.times[i].keep)
            lastClock =
                Seconds(c.times[i].dts + tracks[size_t(clock)].sampleTicks, tracks[size_t(clock)].timeBase);
        if (c.nextClock[i] < 0)
            c.nextClock[i] = std::max(0.0, lastClock);
    }

    for (size_t t = 0; t < tracks.size(); ++t) {
        if (tracks[t].form == SampleForm::Aac || tracks[t].form == SampleForm::Pcm)
            TimeSound(c, int(t));
        else if (tracks[t].form == SampleForm::DataLines)
            TimeLines(c, int(t));
    }
    return std::move(c.times);
}

void CSampleTimeline::TimePictures(Context &c, int track) const
{
    const TrackProfile &t = c.profile.Tracks()[size_t(track)];
    const double frameSeconds = Seconds(t.sampleTicks, t.timeBase);
    const double bytesPerFrame = c.profile.BytesPerSecond() * frameSeconds;
    int64_t index = -1;
    qint64 lastEnd = c.samples.empty() ? 0 : c.samples.front().offset;
    for (size_t i = 0; i < c.samples.size(); ++i) {
        const FoundSample &s = c.samples[i];
        if (s.track != track)
            continue;
        if (index < 0 && !s.afterGap) {
            index = 0;
        } else if (!s.afterGap) {
            ++index;
        } else {
            // Frames lost with the damage: as many as its bytes would hold,
            // moved to the nearest frame whose place in its group of
            // pictures matches frame_num (or, for a key frame, the nearest
            // start of a group).
            const double lost = bytesPerFrame > 0 ? double(s.offset - lastEnd) / bytesPerFrame : 0;
            const int64_t estimate = index + std::max<int64_t>(1, std::llround(lost));
            int64_t best = estimate;
            if (t.keyInterval > 0 && (s.key || t.frameNumCounts)) {
                const int64_t k = t.keyInterval;
                int64_t bestDistance = LLONG_MAX;
                for (int64_t group = std::max<int64_t>(0, estimate / k - 2); group <= estimate / k + 2;
                     ++group) {
                    for (int64_t j = 0; j < k; ++j) {
                        const bool fits =
                            s.key ? j == 0 : j != 0 && t.maxFrameNum > 0 && j % t.maxFrameNum == s.frameNum;
                        const int64_t at = group * k + j;
                        if (!fits || at <= index)
                            continue;
                        const int64_t distance = std::llabs(at - estimate);
                        if (distance < bestDistance) {
                            bestDistance = distance;
                            best = at;
                        }
                    }
                }
            }
            index = std::max(best, index + 1);
        }
        lastEnd = s.offset + s.size;
        c.times[i].dts = t.firstDts + index * t.sampleTicks;
        c.times[i].duration = t.sampleTicks;
    }
}

int64_t CSampleTimeline::SoundIndexAfterGap(Context &c, int track, size_t i) const
{
    const TrackProfile &t = c.profile.Tracks()[size_t(track)];
    const int clock = c.profile.ClockTrack();
    const TrackProfile &v = c.profile.Tracks()[size_t(clock)];
    // The recorder interleaves by a schedule: the reference says how many
    // sound frames come before each picture, and those of this file stored
    // between this frame and the next picture are counted back from it.
    int64_t between = 0;
    for (size_t j = i + 1; j < c.samples.size(); ++j) {
        const FoundSample &s = c.samples[j];
        if (s.track == track) {
            if (s.afterGap)
                break;
            ++between;
        } else if (s.track == clock && c.times[j].keep && v.sampleTicks > 0) {
            const int64_t picture = (c.times[j].dts - v.firstDts) / v.sampleTicks;
            if (picture >= 0 && picture < int64_t(t.storedBeforePicture.size()))
                return t.storedBeforePicture[size_t(picture)] - between - 1;
            break;
        }
    }
    // Past the reference's length: as far ahead of the pictures stored after
    // it as the reference's sound runs.
    const double frameSeconds = Seconds(t.sampleTicks, t.timeBase);
    const double expected = c.nextClock[i] + (t.hasLead ? t.leadSeconds : 0);
    return frameSeconds > 0 ? std::llround((expected - Seconds(t.firstDts, t.timeBase)) / frameSeconds) : 0;
}

void CSampleTimeline::TimeSound(Context &c, int track) const
{
    const TrackProfile &t = c.profile.Tracks()[size_t(track)];
    int64_t index = -1;
    for (size_t i = 0; i < c.samples.size(); ++i) {
        const FoundSample &s = c.samples[i];
        if (s.track != track)
            continue;
        if (!s.afterGap) {
            ++index;
        } else {
            index = std::max(SoundIndexAfterGap(c, track, i), index + 1);
        }
        c.times[i].dts = t.firstDts + index * t.sampleTicks;
        c.times[i].duration = t.sampleTicks;
    }
}

void CSampleTimeline::TimeLines(Context &c, int track) const
{
    const TrackProfile &t = c.profile.Tracks()[size_t(track)];
    std::vector<size_t> lines;
    for (size_t i = 0; i < c.samples.size(); ++i)
        if (c.samples[i].track == track)
            lines.push_back(i);
    if (lines.empty())
        return;
    const auto grid = [&t](char kind) {
        const auto it = t.grids.find(kind);
        return it != t.grids.end() ? it->second : LineGrid{0, 0};
    };
    std::vector<int64_t> ms(lines.size(), -1);

    // A run is a stretch of lines with no lost bytes between them; within
    // one, each line falls on the next grid point of its kind.
    size_t begin = 0;
    while (begin < lines.size()) {
        size_t end = begin + 1;
        while (end < lines.size() && !c.samples[lines[end]].afterGap)
            ++end;
        const bool fromStart = begin == 0 && !c.samples[lines[0]].afterGap;
        size_t anchor = begin;
        int64_t anchorMs = 0;
        if (fromStart) {
            anchorMs = grid(c.samples[lines[begin]].lineKind).firstMs;
        } else {
            // The first line that opens a chunk (stored right after a sample
            // of another track) runs as far ahead of the pictures stored
            // after it as chunks do in the reference.
            for (size_t k = begin; k < end; ++k) {
                const size_t i = lines[k];
                if (k > begin && i > 0 && c.samples[i - 1].track != track && !c.samples[i].afterGap) {
                    anchor = k;
                    break;
                }
            }
            const size_t i = lines[anchor];
            const double expected = (c.nextClock[i] + (t.hasLead ? t.leadSeconds : 0)) * 1000.0;
            anchorMs = NearestGridPoint(grid(c.samples[i].lineKind), expected);
        }
        ms[anchor] = anchorMs;
        std::map<char, int64_t> lastOfKind;
        lastOfKind[c.samples[lines[anchor]].lineKind] = anchorMs;
        for (size_t k = anchor + 1; k < end; ++k) {
            const char kind = c.samples[lines[k]].lineKind;
            const auto last = lastOfKind.find(kind);
            ms[k] = NextGridPoint(grid(kind), ms[k - 1], last != lastOfKind.end() ? last->second : -1);
            lastOfKind[kind] = ms[k];
        }
        std::map<char, int64_t> nextOfKind;
        nextOfKind[c.samples[lines[anchor]].lineKind] = anchorMs;
        for (size_t k = anchor; k-- > begin;) {
            const char kind = c.samples[lines[k]].lineKind;
            const auto next = nextOfKind.find(kind);
            ms[k] =
                PreviousGridPoint(grid(kind), ms[k + 1], next != nextOfKind.end() ? next->second : INT64_MAX);
            nextOfKind[kind] = ms[k];
        }
        begin = end;
    }

    // Lines keep their storage order; one that would run backwards (after
    // damage) is left out rather than misplaced.
    int64_t previous = -1;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (ms[k] < 0 || ms[k] < previous) {
            c.times[lines[k]].keep = false;
            continue;
        }
        previous = ms[k];
    }
    // Each line lasts until the next; the last one until the pictures and
    // the sound end, or (lines run ahead of them) as long as the most
    // frequent kind's period.
    double endSeconds = 0;
    for (size_t i = 0; i < c.samples.size(); ++i) {
        const TrackProfile &v = c.profile.Tracks()[size_t(c.samples[i].track)];
        if (v.form != SampleForm::DataLines && c.times[i].keep)
            endSeconds = std::max(endSeconds, Seconds(c.times[i].dts + c.times[i].duration, v.timeBase));
    }
    int64_t shortest = INT64_MAX;
    for (const auto &[kind, g] : t.grids)
        if (g.periodMs > 0)
            shortest = std::min(shortest, g.periodMs);
    const int64_t endMs = std::llround(endSeconds * 1000);
    const AVRational ms1000{1, 1000};
    int64_t following = endMs > previous ? endMs : previous + (shortest != INT64_MAX ? shortest : 1);
    for (size_t k = lines.size(); k-- > 0;) {
        Time &time = c.times[lines[k]];
        if (!time.keep)
            continue;
        time.dts = av_rescale_q(ms[k], ms1000, t.timeBase);
        time.duration = std::max<int64_t>(1, av_rescale_q(following, ms1000, t.timeBase) - time.dts);
        following = ms[k];
    }
}

} // namespace recordings
