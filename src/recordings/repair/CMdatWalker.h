#pragma once

#include "recordings/repair/CMp4TopLevel.h"
#include "recordings/repair/CRecordingProfile.h"
#include "recordings/repair/SampleProbe.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace recordings
{

// One sample found in the media data of a cut-short file.
struct FoundSample {
    int track = -1; // index into the profile's tracks
    qint64 offset = 0;
    qint64 size = 0;
    bool key = false;
    int frameNum = -1;
    bool reference = false;
    char lineKind = 0;
    // Bytes were lost before it (the walk lost its place), so counting the
    // track's samples does not give this one's time.
    bool afterGap = false;
};

struct WalkOutcome {
    std::vector<FoundSample> samples; // in storage order
    qint64 mediaBytes = 0;            // all the media data walked
    qint64 unplacedBytes = 0;         // bytes inside the media that fit no sample
    qint64 tailBytes = 0;             // the incomplete end, cut by the power loss
    int gaps = 0;                     // places where the walk lost its place
    bool cancelled = false;
};

// Walks the media data of a cut-short file and takes each sample by the
// recorder's chunk pattern, checking every sample by its own form (and, for
// pictures, frame_num against the track's last picture) and requiring that a
// sample can follow it, before taking it. After damage it searches for the
// next place where a run of samples checks out, and keeps going.
class CMdatWalker
{
public:
    explicit CMdatWalker(const CRecordingProfile &profile);
    ~CMdatWalker();
    CMdatWalker(const CMdatWalker &) = delete;
    CMdatWalker &operator=(const CMdatWalker &) = delete;

    // Sets up each track's form. False, with error, when one cannot be.
    bool Init(QString &error);

    // Called now and then with the bytes walked and all there are; false
    // cancels the walk.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    WalkOutcome Walk(const QString &path, const std::vector<CMp4TopLevel::Range> &ranges,
                     const Progress &progress = {});

    // The same over bytes held in memory, all of them media data (the
    // fuzzer's way in). Offsets count from the buffer's start.
    WalkOutcome WalkBytes(const QByteArray &media);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace recordings
