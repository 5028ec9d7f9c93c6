#include "recordings/repair/CMdatWalker.h"

#include "recordings/repair/CAacForm.h"
#include "recordings/repair/CDataLineForm.h"
#include "recordings/repair/CH264Form.h"
#include "recordings/repair/CMediaWindow.h"

#include <algorithm>
#include <map>

namespace recordings
{

namespace
{

// How sure a form is of what it recognises, in the order candidates are
// tried: forms that check their bytes closely first, content-free PCM last.
enum FormClass {
    kStrong = 0, // H.264 and data lines
    kWeak = 1,   // AAC: anything the decoder accepts
    kBlind = 2,  // PCM: any bytes of the right size
};

// Samples that must check out one after another before the walk trusts a
// place again after damage.
constexpr int kResyncChain = 3;
// Chances below this rank a candidate after every one the pattern has seen.
constexpr double kUnseen = 1e-9;
// A candidate at least this likely is what the pattern expects next.
constexpr double kExpected = 0.05;
// Bytes walked between two progress reports.
constexpr qint64 kProgressStep = 4 << 20;

struct TrackForm {
    SampleForm form = SampleForm::H264;
    FormClass klass = kStrong;
    std::unique_ptr<CH264Form> h264;
    std::unique_ptr<CAacForm> aac;
    CDataLineForm lines;
    qint64 want = 0; // bytes a probe may look at
};

// What the walk knows of a track's last sample.
struct TrackState {
    bool known = false; // a sample of the track was taken since the start or the last gap
    bool gapPending = false;
    int frameNum = -1;
    bool reference = false;
};

struct Candidate {
    int track;
    double score;
    FormClass klass;
};

// How a run of PCM that starts at some place ends.
enum class RunEnd {
    None,      // no chunk the pattern allows ends in a sample that checks out
    Confirmed, // the next chunk's first sample checks out where a chunk ends
    AtTheEnd,  // the media data ends (or a sample cut by the end begins) first
};

} // namespace

struct CMdatWalker::Impl {
    explicit Impl(const CRecordingProfile &p) : profile(p) {}

    const CRecordingProfile &profile;
    std::vector<TrackForm> forms;
    std::unique_ptr<CMediaWindow> window;
    std::vector<TrackState> states;
    int current = -1;      // track of the chunk being walked, -1 when unknown
    int inChunk = 0;       // samples of it taken so far
    SampleProbe lastTaken; // the last sample taken (of track `current`)
    bool afterGap = false;
    // The chunk being walked was found again after a gap: how many of its
    // samples came before is not known, so it may end at any sample.
    bool chunkAfterGap = false;
    std::map<std::pair<qint64, int>, SampleProbe> memo; // probes at and after the walk's position
    // Pictures of the clock track and PCM pieces of each track taken so far,
    // exact while countsKnown: from the start, or since a gap the schedule
    // of the reference bridged.
    bool countsKnown = true;
    int64_t pictures = 0;
    std::vector<int64_t> pieces;
    WalkOutcome out;
    Progress progress;
    qint64 walkedBefore = 0; // media bytes of the ranges already walked
    qint64 rangeBegin = 0;
    qint64 nextReport = 0;

    bool Init(QString &error);
    qint64 End() const { return window->End(); }

    SampleProbe ProbeAt(int track, qint64 pos, bool remember = true);
    std::vector<Candidate> Candidates(int track, int n) const;
    bool Consistent(int track, const SampleProbe &p, const TrackState &state) const;
    // Whether a picture of track `to` may follow one of track `from` as the
    // reference's pictures follow each other.
    bool StepFits(int from, const SampleProbe &last, int to, const SampleProbe &next) const;
    bool Lookahead(qint64 q, int track, int n, const SampleProbe &taken);
    RunEnd PcmChunkEnds(qint64 q, int pcm, int n, const std::vector<TrackState> &state);
    int64_t PiecesBefore(int pcm, int64_t picture) const;
    bool PlacedBeforeNextPicture(int pcm) const;
    int64_t PictureAfterGap(qint64 p, qint64 q, int found, const SampleProbe &probe) const;
    bool NothingWholeLost(qint64 p, qint64 q) const;
    int PrecedingTrack(int track) const;
    qint64 BackfillPcm(qint64 p, qint64 q, int found, int64_t picture);
    bool OnlyPcmBetween(int pcm, int64_t picture) const;
    qint64 ForwardFillPcm(qint64 p, qint64 q);
    void ResetCounts();
    bool Choose(qint64 p, int &track, SampleProbe &chosen);
    void Commit(int track, qint64 p, const SampleProbe &probe);
    double ChainFrom(qint64 q, int track, const SampleProbe &first);
    qint64 Resync(qint64 from, int &track, SampleProbe &probe);
    qint64 Backfill(qint64 p, qint64 q);
    bool Report(qint64 pos);
    void WalkRange(qint64 begin, qint64 end);
};

bool CMdatWalker::Impl::Init(QString &error)
{
    qint64 widest = 1 << 16;
    for (const TrackProfile &t : profile.Tracks()) {
        TrackForm f;
        f.form = t.form;
        switch (t.form) {
        case SampleForm::H264:
            f.h264 = std::make_unique<CH264Form>();
            if (!f.h264->Init(t.par->extradata, t.par->extradata_size, error))
                return false;
            // Pictures of a busier scene than the reference's come out
            // larger; a sample beyond this bound is not a picture.
            f.h264->SetMaxSampleSize(std::clamp<qint64>(t.maxSize * 8, 1 << 20, 64 << 20));
            f.want = f.h264->MaxSampleSize() + 64;
            break;
        case SampleForm::Aac:
            f.klass = kWeak;
            f.aac = std::make_unique<CAacForm>();
            if (!f.aac->Init(t.par.get(), error))
                return false;
            for (uint8_t b : t.firstBytes)
                f.aac->LearnFirstByte(b);
            f.want = 3 * f.aac->MaxFrameBytes();
            break;
        case SampleForm::Pcm:
            f.klass = kBlind;
            f.want = t.pcmUnit;
            break;
        case SampleForm::DataLines:
            f.lines.SetEmptySamples(t.emptySamples);
            f.want = 2 + 1023;
            break;
        }
        widest = std::max(widest, f.want);
        forms.push_back(std::move(f));
    }
    window = std::make_unique<CMediaWindow>(std::max<qint64>(4 * widest, 8 << 20));
    return true;
}

SampleProbe CMdatWalker::Impl::ProbeAt(int track, qint64 pos, bool remember)
{
    const auto key = std::make_pair(pos, track);
    if (remember) {
        const auto hit = memo.find(key);
        if (hit != memo.end())
            return hit->second;
    }
    SampleProbe r;
    TrackForm &f = forms[size_t(track)];
    qint64 avail = 0;
    const uint8_t *data = window->At(pos, f.want, avail);
    if (data && avail > 0) {
        switch (f.form) {
        case SampleForm::H264:
            r = f.h264->Probe(data, avail);
            break;
        case SampleForm::Aac:
            r = f.aac->Probe(data, avail);
            break;
        case SampleForm::DataLines:
            r = f.lines.Probe(data, avail);
            break;
        case SampleForm::Pcm:
            r.status = avail >= f.want ? SampleProbe::Complete : SampleProbe::Truncated;
            r.length = f.want;
            r.key = true;
            break;
        }
    }
    if (remember)
        memo.emplace(key, r);
    return r;
}

std::vector<Candidate> CMdatWalker::Impl::Candidates(int track, int n) const
{
    const std::vector<TrackProfile> &tracks = profile.Tracks();
    std::vector<Candidate> list;
    double stay = 0, followerTotal = 0, opensTotal = 0;
    if (track >= 0) {
        const TrackProfile &t = tracks[size_t(track)];
        stay = n < t.maxPerChunk ? t.ContinueChance(n) : 0;
        if (chunkAfterGap && track == current)
            stay = std::min(stay, 0.5);
        for (int f : t.followers)
            followerTotal += f;
    }
    for (const TrackProfile &t : tracks)
        opensTotal += t.opens;
    for (size_t u = 0; u < tracks.size(); ++u) {
        double score = 0;
        if (track < 0)
            score = afterGap ? 1.0 : (opensTotal > 0 ? tracks[u].opens / opensTotal : 0);
        else if (int(u) == track)
            score = stay;
        else if (followerTotal > 0)
            score = (1 - stay) * tracks[size_t(track)].followers[u] / followerTotal;
        const FormClass klass = forms[u].klass;
        // PCM bytes prove nothing about themselves: they are taken only where
        // the pattern says PCM comes.
        if (klass == kBlind && score <= 0)
            continue;
        list.push_back({int(u), score + kUnseen, klass});
    }
    std::stable_sort(list.begin(), list.end(), [](const Candidate &a, const Candidate &b) {
        return a.klass != b.klass ? a.klass < b.klass : a.score > b.score;
    });
    return list;
}

bool CMdatWalker::Impl::Consistent(int track, const SampleProbe &p, const TrackState &state) const
{
    const TrackProfile &t = profile.Tracks()[size_t(track)];
    if (t.form != SampleForm::H264 || !t.frameNumCounts || !state.known || p.key)
        return true;
    // Without reordering every picture after the key frame counts one on.
    const int expected =
        (state.frameNum + (state.reference ? 1 : 0)) % forms[size_t(track)].h264->MaxFrameNum();
    return p.frameNum == expected;
}

bool CMdatWalker::Impl::StepFits(int from, const SampleProbe &last, int to, const SampleProbe &next) const
{
    const std::vector<TrackProfile> &tracks = profile.Tracks();
    if (from < 0 || from == to || tracks[size_t(from)].form != SampleForm::H264 ||
        tracks[size_t(to)].form != SampleForm::H264 || last.key || next.key || last.frameNum < 0 ||
        next.frameNum < 0 || !tracks[size_t(from)].frameNumCounts || !tracks[size_t(to)].frameNumCounts)
        return true;
    const int step = tracks[size_t(from)].pictureStep[size_t(to)];
    if (step == TrackProfile::kNoStep)
        return true;
    const int modulo = forms[size_t(to)].h264->MaxFrameNum();
    return ((last.frameNum + step) % modulo + modulo) % modulo == next.frameNum;
}

RunEnd CMdatWalker::Impl::PcmChunkEnds(qint64 q, int pcm, int n, const std::vector<TrackState> &state)
{
    const TrackProfile &t = profile.Tracks()[size_t(pcm)];
    const qint64 unit = t.pcmUnit;
    const int most = std::max(1, t.maxPerChunk - n);
    for (int k = 1; k <= most; ++k) {
        const qint64 pos = q + k * unit;
        if (pos >= End())
            return RunEnd::AtTheEnd;
        for (const Candidate &c : Candidates(pcm, n + k)) {
            if (c.klass == kBlind)
                continue;
            const SampleProbe r = ProbeAt(c.track, pos);
            if (r.status == SampleProbe::Complete && Consistent(c.track, r, state[size_t(c.track)]))
                return RunEnd::Confirmed;
            // A sample cut by the end proves too little to confirm a run:
            // almost any bytes begin one.
            if (r.status == SampleProbe::Truncated)
                return RunEnd::AtTheEnd;
        }
    }
    return RunEnd::None;
}

int64_t CMdatWalker::Impl::PiecesBefore(int pcm, int64_t picture) const
{
    const std::vector<int64_t> &stored = profile.Tracks()[size_t(pcm)].storedBeforePicture;
    if (stored.empty() || picture < 0)
        return -1;
    if (picture < int64_t(stored.size()))
        return stored[size_t(picture)];
    // Past the reference's length: at the pace of its middle (its end holds
    // what the encoder drained when the file was closed).
    const size_t a = stored.size() / 10, b = stored.size() * 9 / 10;
    if (b <= a)
        return stored.back();
    const double perPicture = double(stored[b] - stored[a]) / double(b - a);
    return stored[b] + int64_t(double(picture - int64_t(b)) * perPicture);
}

bool CMdatWalker::Impl::PlacedBeforeNextPicture(int pcm) const
{
    if (!countsKnown)
        return false;
    const int64_t placed = PiecesBefore(pcm, pictures);
    return placed >= 0 && pieces[size_t(pcm)] < placed;
}

int64_t CMdatWalker::Impl::PictureAfterGap(qint64 p, qint64 q, int found, const SampleProbe &probe) const
{
    const int clock = profile.ClockTrack();
    if (!countsKnown || found != clock || clock < 0)
        return -1;
    const TrackProfile &v = profile.Tracks()[size_t(clock)];
    const int64_t group = v.keyInterval, modulo = v.maxFrameNum;
    if (v.form != SampleForm::H264 || !v.frameNumCounts || group <= 0 || modulo <= 0 || probe.frameNum < 0)
        return -1;
    // frame_num counts the pictures since the key frame (modulo its
    // maximum): the pictures at or after the lost ones that the found one
    // can be, the first two of them.
    const auto fits = [&](int64_t k) {
        const int64_t inGroup = k % group;
        return probe.key ? inGroup == 0 : inGroup != 0 && inGroup % modulo == probe.frameNum;
    };
    int64_t first = -1, second = -1;
    for (int64_t k = pictures; k <= pictures + 2 * group && second < 0; ++k) {
        if (!fits(k))
            continue;
        (first < 0 ? first : second) = k;
    }
    if (first < 0 || second < 0)
        return -1;
    // The second would have lost more pictures, and the sound stored with
    // them: when that does not fit into the lost bytes, the first is the one.
    qint64 least = (second - pictures) * std::max<qint64>(1, v.minSize);
    for (size_t u = 0; u < forms.size(); ++u) {
        if (forms[u].form != SampleForm::Pcm)
            continue;
        const int64_t placed = PiecesBefore(int(u), second);
        if (placed < 0)
            return -1;
        least += std::max<int64_t>(0, placed - pieces[u]) * profile.Tracks()[u].pcmUnit;
    }
    return q - p < least ? first : -1;
}

bool CMdatWalker::Impl::NothingWholeLost(qint64 p, qint64 q) const
{
    // Every sample the gap cost lies inside it: too few bytes for a picture
    // of the clock track or a piece of PCM means none of them was lost.
    const int clock = profile.ClockTrack();
    if (clock >= 0 && q - p >= std::max<qint64>(1, profile.Tracks()[size_t(clock)].minSize))
        return false;
    for (size_t u = 0; u < forms.size(); ++u)
        if (forms[u].form == SampleForm::Pcm && q - p >= profile.Tracks()[u].pcmUnit)
            return false;
    return true;
}

int CMdatWalker::Impl::PrecedingTrack(int track) const
{
    int best = -1, most = 0;
    const std::vector<TrackProfile> &tracks = profile.Tracks();
    for (size_t u = 0; u < tracks.size(); ++u) {
        if (int(u) != track && tracks[u].followers[size_t(track)] > most) {
            most = tracks[u].followers[size_t(track)];
            best = int(u);
        }
    }
    return best;
}

qint64 CMdatWalker::Impl::BackfillPcm(qint64 p, qint64 q, int found, int64_t picture)
{
    // The pieces of PCM the schedule stores before the picture found again
    // and that were not taken lie right before it, when PCM is what the
    // pattern stores before that track's chunks: as many of them as are
    // whole after the place the walk lost.
    const int pcm = PrecedingTrack(found);
    if (pcm < 0 || forms[size_t(pcm)].form != SampleForm::Pcm)
        return q;
    const qint64 unit = profile.Tracks()[size_t(pcm)].pcmUnit;
    const int64_t placed = PiecesBefore(pcm, picture);
    const int64_t chunk = picture > 0 ? placed - PiecesBefore(pcm, picture - 1) : placed;
    const int64_t missing = placed - pieces[size_t(pcm)];
    // Only the run stored right before the picture: earlier runs lie before
    // other samples.
    const int64_t n = std::min<int64_t>({missing, chunk, (q - p) / unit});
    if (placed < 0 || n <= 0)
        return q;
    const qint64 from = q - n * unit;
    SampleProbe piece;
    piece.status = SampleProbe::Complete;
    piece.length = unit;
    piece.key = true;
    for (int64_t i = 0; i < n; ++i)
        Commit(pcm, from + i * unit, piece);
    return from;
}

bool CMdatWalker::Impl::OnlyPcmBetween(int pcm, int64_t picture) const
{
    // Between picture - 1 and picture the schedule stores pieces of pcm and
    // no sample of any other track.
    const std::vector<TrackProfile> &tracks = profile.Tracks();
    if (picture < 1)
        return false;
    for (size_t u = 0; u < tracks.size(); ++u) {
        if (int(u) == profile.ClockTrack())
            continue;
        const std::vector<int64_t> &stored = tracks[u].storedBeforePicture;
        if (picture >= int64_t(stored.size()))
            return false;
        const int64_t between = stored[size_t(picture)] - stored[size_t(picture - 1)];
        if ((int(u) == pcm) != (between > 0))
            return false;
    }
    return true;
}

qint64 CMdatWalker::Impl::ForwardFillPcm(qint64 p, qint64 q)
{
    // The walk lost its place right after a picture, where the schedule
    // stores a run of PCM and nothing else before the next picture: the run
    // begins here (nothing after it confirms it: the next picture was hit).
    if (!countsKnown || current != profile.ClockTrack() || current < 0)
        return p;
    for (size_t u = 0; u < forms.size(); ++u) {
        if (forms[u].form != SampleForm::Pcm || !OnlyPcmBetween(int(u), pictures))
            continue;
        const qint64 unit = profile.Tracks()[u].pcmUnit;
        const int64_t n = std::min<int64_t>(PiecesBefore(int(u), pictures) - pieces[u], (q - p) / unit);
        SampleProbe piece;
        piece.status = SampleProbe::Complete;
        piece.length = unit;
        piece.key = true;
        for (int64_t i = 0; i < n; ++i) {
            Commit(int(u), p, piece);
            p += unit;
        }
        return p;
    }
    return p;
}

void CMdatWalker::Impl::ResetCounts()
{
    countsKnown = true;
    pictures = 0;
    pieces.assign(forms.size(), 0);
}

bool CMdatWalker::Impl::Lookahead(qint64 q, int track, int n, const SampleProbe &taken)
{
    if (q >= End())
        return q == End();
    std::vector<TrackState> next = states;
    TrackState &s = next[size_t(track)];
    s.known = true;
    s.frameNum = taken.frameNum;
    s.reference = taken.reference;
    for (const Candidate &c : Candidates(track, n)) {
        const SampleProbe r = ProbeAt(c.track, q);
        if (r.status == SampleProbe::Truncated)
            return true; // the end of what was written
        if (r.status != SampleProbe::Complete || !Consistent(c.track, r, next[size_t(c.track)]))
            continue;
        if (c.klass != kBlind || PcmChunkEnds(q, c.track, c.track == track ? n : 0, next) != RunEnd::None)
            return true;
    }
    return false;
}

bool CMdatWalker::Impl::Choose(qint64 p, int &track, SampleProbe &chosen)
{
    for (const Candidate &c : Candidates(current, inChunk)) {
        const SampleProbe r = ProbeAt(c.track, p);
        if (r.status != SampleProbe::Complete || !Consistent(c.track, r, states[size_t(c.track)]) ||
            !StepFits(current, lastTaken, c.track, r))
            continue;
        const int n = c.track == current ? inChunk + 1 : 1;
        bool follows = false;
        if (c.klass == kBlind) {
            // PCM bytes are taken where the next chunk confirms the run; the
            // last run, which nothing after it confirms, only as far as the
            // schedule stores PCM before the next picture.
            const RunEnd end = PcmChunkEnds(p, c.track, n - 1, states);
            follows =
                end == RunEnd::Confirmed || (end == RunEnd::AtTheEnd && PlacedBeforeNextPicture(c.track));
        } else {
            follows = Lookahead(p + r.length, c.track, n, r);
        }
        if (follows) {
            track = c.track;
            chosen = r;
            return true;
        }
    }
    return false;
}

void CMdatWalker::Impl::Commit(int track, qint64 p, const SampleProbe &probe)
{
    TrackState &s = states[size_t(track)];
    // Empty data samples are a muxer's padding: walked over, not kept.
    if (!(forms[size_t(track)].form == SampleForm::DataLines && probe.lineKind == 0)) {
        FoundSample f;
        f.track = track;
        f.offset = p;
        f.size = probe.length;
        f.key = probe.key;
        f.frameNum = probe.frameNum;
        f.reference = probe.reference;
        f.lineKind = probe.lineKind;
        f.afterGap = s.gapPending;
        out.samples.push_back(f);
        s.gapPending = false;
    }
    s.known = true;
    s.frameNum = probe.frameNum;
    s.reference = probe.reference;
    lastTaken = probe;
    if (track == profile.ClockTrack())
        ++pictures;
    else if (forms[size_t(track)].form == SampleForm::Pcm)
        ++pieces[size_t(track)];
    if (track == current) {
        ++inChunk;
    } else {
        current = track;
        inChunk = 1;
        chunkAfterGap = false;
    }
    afterGap = false;
    const qint64 next = p + probe.length;
    memo.erase(memo.begin(), memo.lower_bound(std::make_pair(next, -1)));
}

double CMdatWalker::Impl::ChainFrom(qint64 q, int track, const SampleProbe &first)
{
    // A quick walk on its own copy of the state: kResyncChain whole samples
    // in a row, each checked as the walk checks them. The score is how
    // likely the pattern finds that run of tracks.
    std::vector<TrackState> state(states.size());
    int at = track, n = 1;
    SampleProbe last = first;
    qint64 pos = q;
    double score = 1;
    const auto take = [&](int u, const SampleProbe &r, double chance) {
        n = u == at ? n + 1 : 1;
        at = u;
        last = r;
        score *= chance;
    };
    for (int k = 1; k < kResyncChain; ++k) {
        TrackState &s = state[size_t(at)];
        s.known = true;
        s.frameNum = last.frameNum;
        s.reference = last.reference;
        pos += last.length;
        if (pos >= End())
            return 0;
        bool found = false;
        for (const Candidate &c : Candidates(at, n)) {
            if (c.klass != kBlind) {
                const SampleProbe r = ProbeAt(c.track, pos, false);
                if (r.status == SampleProbe::Complete && Consistent(c.track, r, state[size_t(c.track)]) &&
                    StepFits(at, last, c.track, r)) {
                    take(c.track, r, c.score);
                    found = true;
                    break;
                }
                continue;
            }
            // A run of PCM counts as one step when a checked sample follows
            // it where a chunk of the run's length would end.
            const TrackProfile &t = profile.Tracks()[size_t(c.track)];
            for (int units = 1; units <= t.maxPerChunk && !found; ++units) {
                const qint64 after = pos + units * t.pcmUnit;
                if (after >= End())
                    break;
                for (const Candidate &d : Candidates(c.track, units)) {
                    if (d.klass == kBlind)
                        continue;
                    const SampleProbe r = ProbeAt(d.track, after, false);
                    if (r.status == SampleProbe::Complete && Consistent(d.track, r, state[size_t(d.track)])) {
                        pos = after; // the step's sample starts after the run
                        at = c.track;
                        n = units;
                        take(d.track, r, c.score * d.score);
                        found = true;
                        break;
                    }
                }
            }
            if (found)
                break;
        }
        if (!found)
            return 0;
    }
    return score;
}

qint64 CMdatWalker::Impl::Resync(qint64 from, int &track, SampleProbe &probe)
{
    afterGap = true;
    const int saved = current;
    current = -1;
    for (qint64 q = from; q < End(); ++q) {
        if (!Report(q))
            break;
        // Of the tracks whose samples check out here, the one whose run the
        // pattern finds likeliest (two cameras' pictures look alike).
        double best = 0;
        for (size_t u = 0; u < forms.size(); ++u) {
            if (forms[u].klass != kStrong)
                continue;
            const SampleProbe r = ProbeAt(int(u), q, false);
            if (r.status != SampleProbe::Complete)
                continue;
            const double score = ChainFrom(q, int(u), r);
            if (score > best) {
                best = score;
                track = int(u);
                probe = r;
            }
        }
        if (best > 0)
            return q;
    }
    current = saved;
    return End();
}

qint64 CMdatWalker::Impl::Backfill(qint64 p, qint64 q)
{
    // AAC frames right before the place found again proved nothing of
    // themselves to the search; they are kept when they fill the bytes up to
    // that place exactly.
    for (size_t u = 0; u < forms.size(); ++u) {
        TrackForm &f = forms[u];
        if (f.form != SampleForm::Aac)
            continue;
        const TrackProfile &t = profile.Tracks()[u];
        const qint64 span = qint64(t.maxPerChunk + 2) * f.aac->MaxFrameBytes();
        const qint64 low = std::max(p, q - span);
        if (q - low <= 0)
            continue;
        std::vector<uint8_t> bytes(size_t(q - low));
        if (!window->ReadAt(low, bytes.data(), qint64(bytes.size())))
            continue;
        std::vector<qint64> lengths;
        for (qint64 s = low; s < q; ++s) {
            if (!f.aac->FirstByteFits(bytes[size_t(s - low)]))
                continue;
            if (!f.aac->Tile(bytes.data() + (s - low), q - s, lengths))
                continue;
            qint64 at = s;
            for (qint64 length : lengths) {
                SampleProbe probe;
                probe.status = SampleProbe::Complete;
                probe.length = length;
                probe.key = true;
                Commit(int(u), at, probe);
                at += length;
            }
            return s;
        }
    }
    return q;
}

bool CMdatWalker::Impl::Report(qint64 pos)
{
    if (!progress || pos < nextReport)
        return !out.cancelled;
    nextReport = pos + kProgressStep;
    if (!progress(walkedBefore + (pos - rangeBegin), out.mediaBytes))
        out.cancelled = true;
    return !out.cancelled;
}

void CMdatWalker::Impl::WalkRange(qint64 begin, qint64 end)
{
    window->SetRange(begin, end);
    rangeBegin = begin;
    nextReport = begin;
    memo.clear();
    qint64 p = begin;
    while (p < end && Report(p)) {
        int track = -1;
        SampleProbe probe;
        if (Choose(p, track, probe)) {
            Commit(track, p, probe);
            p += probe.length;
            continue;
        }
        int found = -1;
        SampleProbe there;
        const qint64 q = Resync(p + 1, found, there);
        if (out.cancelled)
            return;
        if (q >= end) {
            out.tailBytes += end - p;
            return;
        }
        // The sample the pattern expects here is kept when it checks out
        // and ends before the place found again: the damage begins after it.
        for (const Candidate &c : Candidates(current, inChunk)) {
            if (c.klass == kBlind || c.score < kExpected)
                continue;
            const SampleProbe r = ProbeAt(c.track, p);
            if (r.status == SampleProbe::Complete && p + r.length <= q &&
                Consistent(c.track, r, states[size_t(c.track)])) {
                Commit(c.track, p, r);
                p += r.length;
                break;
            }
        }
        p = ForwardFillPcm(p, q);
        const bool nothingLost = countsKnown && NothingWholeLost(p, q);
        const int64_t picture = nothingLost ? -1 : PictureAfterGap(p, q, found, there);
        // Every track lost its place: the next sample of each starts anew.
        for (TrackState &s : states) {
            s.known = false;
            s.gapPending = true;
        }
        ++out.gaps;
        current = -1;
        inChunk = 0;
        memo.clear();
        qint64 kept = Backfill(p, q);
        if (kept == q && picture >= 0)
            kept = BackfillPcm(p, q, found, picture);
        out.unplacedBytes += kept - p;
        // With the found picture's place known, every piece the schedule
        // stores before it is accounted for: taken, or lost with the damage.
        countsKnown = nothingLost || picture >= 0;
        if (picture >= 0) {
            pictures = picture;
            for (size_t u = 0; u < forms.size(); ++u)
                if (forms[u].form == SampleForm::Pcm)
                    pieces[u] = std::max<int64_t>(pieces[u], PiecesBefore(int(u), picture));
        }
        Commit(found, q, there);
        chunkAfterGap = true;
        p = q + there.length;
    }
}

CMdatWalker::CMdatWalker(const CRecordingProfile &profile) : m_impl(std::make_unique<Impl>(profile)) {}

CMdatWalker::~CMdatWalker() = default;

bool CMdatWalker::Init(QString &error)
{
    return m_impl->Init(error);
}

WalkOutcome CMdatWalker::Walk(const QString &path, const std::vector<CMp4TopLevel::Range> &ranges,
                              const Progress &progress)
{
    Impl &d = *m_impl;
    d.out = WalkOutcome();
    d.states.assign(d.forms.size(), TrackState());
    d.current = -1;
    d.inChunk = 0;
    d.afterGap = false;
    d.chunkAfterGap = false;
    d.ResetCounts();
    d.progress = progress;
    d.walkedBefore = 0;
    for (const CMp4TopLevel::Range &r : ranges)
        d.out.mediaBytes += r.end - r.begin;
    if (!d.window || !d.window->Open(path)) {
        d.out.unplacedBytes = d.out.mediaBytes;
        return std::move(d.out);
    }
    for (const CMp4TopLevel::Range &r : ranges) {
        d.WalkRange(r.begin, r.end);
        if (d.out.cancelled)
            break;
        d.walkedBefore += r.end - r.begin;
    }
    return std::move(d.out);
}

WalkOutcome CMdatWalker::WalkBytes(const QByteArray &media)
{
    Impl &d = *m_impl;
    d.out = WalkOutcome();
    d.states.assign(d.forms.size(), TrackState());
    d.current = -1;
    d.inChunk = 0;
    d.afterGap = false;
    d.chunkAfterGap = false;
    d.ResetCounts();
    d.progress = {};
    d.walkedBefore = 0;
    d.out.mediaBytes = media.size();
    if (!d.window)
        return std::move(d.out);
    d.window->OpenBytes(reinterpret_cast<const uint8_t *>(media.constData()), media.size());
    d.WalkRange(0, media.size());
    return std::move(d.out);
}

} // namespace recordings
