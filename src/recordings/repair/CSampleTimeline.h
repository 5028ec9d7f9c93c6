#pragma once

#include "recordings/repair/CMdatWalker.h"
#include "recordings/repair/CRecordingProfile.h"

#include <cstdint>
#include <vector>

namespace recordings
{

// Gives each found sample its decoding time and duration, in its track's
// time base:
//   pictures       by counting them at the reference's frame duration; after
//                  damage by frame_num and the key-frame spacing, near where
//                  the lost bytes would have ended
//   sound          by counting frames; after damage in step with the pictures
//                  stored next to it, as far ahead of them as in the reference
//   data lines     by the times of each line kind (first + k x period),
//                  anchored at the file's start or, after damage, at the
//                  pictures stored after the line's chunk
class CSampleTimeline
{
public:
    struct Time {
        int64_t dts = 0;
        int64_t duration = 0;
        bool keep = true; // false: no time could be given; the sample is left out
    };

    // One entry per sample, in the same order.
    std::vector<Time> Assign(const CRecordingProfile &profile, const std::vector<FoundSample> &samples) const;

private:
    struct Context;
    void TimePictures(Context &c, int track) const;
    void TimeSound(Context &c, int track) const;
    int64_t SoundIndexAfterGap(Context &c, int track, size_t i) const;
    void TimeLines(Context &c, int track) const;
};

} // namespace recordings
