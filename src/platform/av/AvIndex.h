#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>

namespace platform
{

// True when every indexed sample of the stream lies inside a file of
// `fileSize` bytes. The index of an MP4 stream lists every sample with its
// offset and size; one that claims more than the file holds is damaged or
// crafted, and reading by it would ask for what is not there.
inline bool IndexInsideFile(const AVStream *stream, std::int64_t fileSize)
{
    const int count = avformat_index_get_entries_count(stream);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry *entry = avformat_index_get_entry(const_cast<AVStream *>(stream), i);
        if (!entry)
            return false;
        if (entry->pos < 0 || entry->size < 0 || entry->pos > fileSize || entry->size > fileSize - entry->pos)
            return false;
    }
    return true;
}

} // namespace platform
