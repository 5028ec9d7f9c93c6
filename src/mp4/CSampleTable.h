#pragma once

#include "mp4/CBoxReader.h"

#include <cstdint>

namespace mp4
{

// The samples of one track, walked in order from its sample table (stbl):
// sizes (stsz or stz2), chunk offsets (stco or co64), sample-to-chunk runs
// (stsc) and decoding times (stts). Nothing is expanded: the walk reads the
// tables where they lie (the moov buffer the stbl payload points into, which
// must outlive the table), so memory stays the size of the index whatever
// its counts claim, and a copy is a second walk as cheap as an int. Each table holds no more entries than its
// box does, and a size shared by all samples no more samples than the media data can hold.
class CSampleTable
{
public:
    struct Sample {
        std::int64_t offset = 0; // in the file; may lie outside it
        std::int64_t size = 0;
        std::int64_t time = 0; // decoding time, in the track's time scale
    };

    // False when one of the four tables is missing or its header is cut.
    // mediaBytes: how many bytes of media data the file holds.
    bool Read(const Payload &stbl, std::int64_t mediaBytes);

    // The next sample; false after the last one.
    bool Next(Sample &sample);
    // Back to the first sample.
    void Rewind();

    // Samples the size table lists (the walk may end before, when the chunks
    // run out).
    std::uint64_t SizeCount() const { return m_sizeCount; }

private:
    std::int64_t SizeOf(std::uint64_t sample) const;
    std::int64_t ChunkOffset(std::uint64_t chunk) const;
    std::int64_t NextTime();
    // Sample-to-chunk run i: its first chunk (1-based) and the samples in
    // each of its chunks.
    std::uint64_t RunFirstChunk(std::uint64_t run) const;
    std::uint64_t RunSamples(std::uint64_t run) const;

    // Sizes: one for all, or a table of sizeBits-bit entries.
    std::uint64_t m_fixedSize = 0;
    const uchar *m_sizes = nullptr;
    int m_sizeBits = 32;
    std::uint64_t m_sizeCount = 0;
    // Chunk offsets of chunkBytes bytes.
    const uchar *m_chunks = nullptr;
    int m_chunkBytes = 4;
    std::uint64_t m_chunkCount = 0;
    // Sample-to-chunk runs, 12 bytes each.
    const uchar *m_runs = nullptr;
    std::uint64_t m_runCount = 0;
    // Time-to-sample entries: a count and a delta, 4 bytes each.
    const uchar *m_times = nullptr;
    std::uint64_t m_timeCount = 0;

    // Where the walk is: invariant m_sample samples handed out, the next
    // one the m_inChunk-th of chunk m_chunk (1-based; 0 before the run's
    // first) of run m_run, at file offset m_at.
    std::uint64_t m_sample = 0;
    std::uint64_t m_run = 0;
    std::uint64_t m_chunk = 0;
    std::uint64_t m_inChunk = 0;
    bool m_atChunkStart = true;
    std::int64_t m_at = 0;
    std::uint64_t m_timeEntry = 0;
    std::uint64_t m_inTimeEntry = 0;
    std::int64_t m_dts = 0;
};

} // namespace mp4
