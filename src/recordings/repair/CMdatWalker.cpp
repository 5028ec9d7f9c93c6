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
    std::map<std::pair<qint64, int>, SampleProbe> memo; // probes at and after the walk's position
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
    bool PcmChunkEnds(qint64 q, int pcm, int n, const std::vector<TrackState> &state);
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

bool CMdatWalker::Impl::PcmChunkEnds(qint64 q, int pcm, int n, const std::vector<TrackState> &state)
{
    const TrackProfile &t = profile.Tracks()[size_t(pcm)];
    const qint64 unit = t.pcmUnit;
    const int most = std::max(1, t.maxPerChunk - n);
    for (int k = 1; k <= most; ++k) {
        const qint64 pos = q + k * unit;
        if (pos >= End())
            return true; // the run reaches the end of what was written
        for (const Candidate &c : Candidates(pcm, n + k)) {
            if (c.klass == kBlind)
                continue;
            const SampleProbe r = ProbeAt(c.track, pos);
            if (r.status == SampleProbe::Truncated ||
                (r.status == SampleProbe::Complete && Consistent(c.track, r, state[size_t(c.track)])))
                return true;
        }
    }
    return false;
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
        if (c.klass != kBlind || PcmChunkEnds(q, c.track, c.track == track ? n : 0, next))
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
        const bool follows = c.klass == kBlind ? PcmChunkEnds(p, c.track, n - 1, states)
                                               : Lookahead(p + r.length, c.track, n, r);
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
    if (track == current) {
        ++inChunk;
    } else {
        current = track;
        inChunk = 1;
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
        // Every track lost its place: the next sample of each starts anew.
        for (TrackState &s : states) {
            s.known = false;
            s.gapPending = true;
        }
        ++out.gaps;
        current = -1;
        inChunk = 0;
        memo.clear();
        const qint64 kept = Backfill(p, q);
        out.unplacedBytes += kept - p;
        Commit(found, q, there);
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
