/*
 * Walks a track's samples by reading its packed tables side by side instead of building a list.
 * Read finds the tables and cuts each count down to what can be there, so lookups within those
 * counts need no bounds test. Next then moves one position through runs, chunks and samples,
 * joining an offset, a size and a time for each sample. Read has to come before Next, and Rewind
 * resets the position but keeps the tables.
 */
#include "mp4/CSampleTable.h"

#include "mp4/Mp4Box.h"

#include <QtEndian>

#include <algorithm>
#include <limits>
#include <optional>

namespace mp4
{

namespace
{

// a + b, held at the largest value instead of overflowing: an offset or a
// time that far out lies outside every file.
std::int64_t AddHeld(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    // A sum overflows only when both terms have the same sign, so b alone tells which limit
    // applies.
    if (__builtin_add_overflow(a, b, &sum))
        return b < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    return sum;
}

std::uint64_t Big(const uchar *p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

} // namespace

bool CSampleTable::Read(const Payload &stbl, std::int64_t mediaBytes)
{
    *this = CSampleTable();
    const auto stsz = Child(stbl, Tag("stsz"));
    // When both forms are present, stsz wins over stz2, and stco over co64 below.
    const auto stz2 = stsz ? std::nullopt : Child(stbl, Tag("stz2"));
    const auto stco = Child(stbl, Tag("stco"));
    const auto co64 = stco ? std::nullopt : Child(stbl, Tag("co64"));
    const auto stsc = Child(stbl, Tag("stsc"));
    const auto stts = Child(stbl, Tag("stts"));
    if ((!stsz && !stz2) || (!stco && !co64) || !stsc || !stts)
        return false;

    if (stsz) {
        CBoxReader r(*stsz);
        // Version and flags take the first four bytes. A nonzero size after them holds for all
        // samples; zero means that a table of sizes follows the count.
        const auto fixed = r.Skip(4) ? r.Read(4) : std::nullopt;
        const auto count = r.Read(4);
        if (!fixed || !count)
            return false;
        m_fixedSize = *fixed;
        m_sizes = r.Here();
        m_sizeBits = 32;
        // A shared size has no table to limit the count, so the media bytes do: 1000 bytes at size
        // 300 allow at most 1000 / 300 + 1 = 4 samples.
        m_sizeCount =
            m_fixedSize ? std::min<std::uint64_t>(
                              *count, std::uint64_t(std::max<std::int64_t>(mediaBytes, 0)) / m_fixedSize + 1)
                        : r.Entries(*count, 32);
    } else {
        CBoxReader r(*stz2);
        // The seven bytes are version, flags and three reserved ones; the eighth gives the bits
        // per entry.
        const auto field = r.Skip(7) ? r.Read(1) : std::nullopt;
        const auto count = r.Read(4);
        if (!field || !count || (*field != 4 && *field != 8 && *field != 16))
            return false;
        m_sizes = r.Here();
        m_sizeBits = int(*field);
        m_sizeCount = r.Entries(*count, m_sizeBits);
    }
    {
        CBoxReader r(stco ? *stco : *co64);
        m_chunkBytes = stco ? 4 : 8;
        const auto count = r.Skip(4) ? r.Read(4) : std::nullopt;
        if (!count)
            return false;
        m_chunks = r.Here();
        m_chunkCount = r.Entries(*count, m_chunkBytes * 8);
    }
    {
        CBoxReader r(*stsc);
        const auto count = r.Skip(4) ? r.Read(4) : std::nullopt;
        if (!count)
            return false;
        m_runs = r.Here();
        // A run has three 4-byte fields, of which the walk uses the first two.
        m_runCount = r.Entries(*count, 12 * 8);
    }
    {
        CBoxReader r(*stts);
        const auto count = r.Skip(4) ? r.Read(4) : std::nullopt;
        if (!count)
            return false;
        m_times = r.Here();
        m_timeCount = r.Entries(*count, 8 * 8);
    }
    return true;
}

void CSampleTable::Rewind()
{
    m_sample = 0;
    m_run = 0;
    m_chunk = 0;
    m_inChunk = 0;
    m_atChunkStart = true;
    m_at = 0;
    m_timeEntry = 0;
    m_inTimeEntry = 0;
    m_dts = 0;
}

std::int64_t CSampleTable::SizeOf(std::uint64_t sample) const
{
    if (m_fixedSize)
        return std::int64_t(m_fixedSize);
    if (m_sizeBits == 4) {
        // Two sizes share a byte, high half first: sample 5 is the low half of byte 2.
        const uchar pair = m_sizes[sample / 2];
        return sample % 2 == 0 ? pair >> 4 : pair & 15;
    }
    const int bytes = m_sizeBits / 8;
    return std::int64_t(Big(m_sizes + sample * std::uint64_t(bytes), bytes));
}

std::int64_t CSampleTable::ChunkOffset(std::uint64_t chunk) const
{
    // A 64-bit offset beyond the signed range lies outside every file.
    const std::uint64_t v = Big(m_chunks + chunk * std::uint64_t(m_chunkBytes), m_chunkBytes);
    return v > std::uint64_t(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : std::int64_t(v);
}

// Each entry gives its count of samples the same delta; past the last entry
// the time stays where it ended.
std::int64_t CSampleTable::NextTime()
{
    // A loop, since entries with a count of zero must be passed over too. Entries (2, 100) and (1,
    // 50) give the times 0, 100 and 200.
    while (m_timeEntry < m_timeCount && m_inTimeEntry >= Big(m_times + m_timeEntry * 8, 4)) {
        ++m_timeEntry;
        m_inTimeEntry = 0;
    }
    const std::int64_t time = m_dts;
    if (m_timeEntry < m_timeCount) {
        m_dts = AddHeld(m_dts, std::int64_t(Big(m_times + m_timeEntry * 8 + 4, 4)));
        ++m_inTimeEntry;
    }
    return time;
}

std::uint64_t CSampleTable::RunFirstChunk(std::uint64_t run) const
{
    return Big(m_runs + run * 12, 4);
}

std::uint64_t CSampleTable::RunSamples(std::uint64_t run) const
{
    return Big(m_runs + run * 12 + 4, 4);
}

bool CSampleTable::Next(Sample &sample)
{
    while (m_sample < m_sizeCount && m_run < m_runCount) {
        if (m_chunk == 0) {
            // Zero marks a run not yet entered, so a stored first chunk of 0 is raised to 1; the
            // offset lookup subtracts 1 and would otherwise wrap.
            m_chunk = std::max<std::uint64_t>(RunFirstChunk(m_run), 1);
            m_inChunk = 0;
            m_atChunkStart = true;
        }
        // A run lasts until the next one's first chunk, the last run to the final chunk: with 6
        // chunks, runs starting at 1 and 4 cover 1 to 3 and 4 to 6. A run whose successor starts
        // no later covers nothing.
        const std::uint64_t end = m_run + 1 < m_runCount ? RunFirstChunk(m_run + 1) : m_chunkCount + 1;
        if (m_chunk >= end || m_chunk > m_chunkCount) {
            ++m_run;
            m_chunk = 0;
            continue;
        }
        // This also steps over the chunks of a run that claims zero samples in each.
        if (m_inChunk >= RunSamples(m_run)) {
            ++m_chunk;
            m_inChunk = 0;
            m_atChunkStart = true;
            continue;
        }
        if (m_atChunkStart) {
            // Looked up once per chunk, as its samples lie back to back: a chunk at 500 with sizes
            // 30 and 20 has samples at 500 and 530.
            m_at = ChunkOffset(m_chunk - 1);
            m_atChunkStart = false;
        }
        sample.offset = m_at;
        sample.size = SizeOf(m_sample);
        // NextTime moves the time position, so it must run exactly once for each sample handed
        // out.
        sample.time = NextTime();
        m_at = AddHeld(m_at, sample.size);
        ++m_inChunk;
        ++m_sample;
        return true;
    }
    return false;
}

} // namespace mp4
