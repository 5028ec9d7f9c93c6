#pragma once

#include <QtGlobal>

namespace recordings
{

// What the bytes at one position of the media data look like to one track's
// sample form.
struct SampleProbe {
    enum Status {
        Invalid,   // not a sample of this form
        Truncated, // the start of one, but the media data ends inside it
        Complete,  // a whole sample of `length` bytes
    };
    Status status = Invalid;
    qint64 length = 0;
    // Video: an IDR picture (a key frame), its frame_num and whether other
    // pictures refer to it (nal_ref_idc != 0).
    bool key = false;
    int frameNum = -1;
    bool reference = false;
    // Data lines: the line's first byte ('M', 'G', 'P'), 0 for an empty sample.
    char lineKind = 0;
};

} // namespace recordings
