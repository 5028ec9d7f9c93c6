/*
 * Splits a payload into its child boxes and reads numbers from it through a cursor that moves
 * forward only, testing each length against what is left first.
 */
#include "mp4/CBoxReader.h"

#include "mp4/Mp4Box.h"

#include <algorithm>

namespace mp4
{

std::vector<Payload> Children(const Payload &parent)
{
    std::vector<Payload> boxes;
    for (std::int64_t at = 0;;) {
        const std::optional<Box> box = ParseHeader(parent.data, parent.size, at, parent.size);
        if (!box || box->end > parent.size)
            break;
        // The child points into the parent's buffer; nothing is copied.
        boxes.push_back({parent.data + box->PayloadOffset(), box->PayloadSize(), box->type});
        at = box->end;
    }
    return boxes;
}

std::optional<Payload> Child(const Payload &parent, quint32 type)
{
    for (const Payload &b : Children(parent))
        if (b.type == type)
            return b;
    return std::nullopt;
}

std::optional<std::uint64_t> CBoxReader::Read(int bytes)
{
    // The result holds eight bytes; more would shift the first ones out.
    if (bytes < 0 || bytes > 8 || bytes > Left())
        return std::nullopt;
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | m_data[m_at + i];
    m_at += bytes;
    return v;
}

bool CBoxReader::Skip(std::int64_t bytes)
{
    if (bytes < 0 || bytes > Left())
        return false;
    m_at += bytes;
    return true;
}

std::uint64_t CBoxReader::Entries(std::uint64_t claimed, int entryBits) const
{
    if (entryBits <= 0)
        return 0;
    // With 10 bytes left and 32-bit entries, 80 / 32 gives 2, so a claim of 1000 becomes 2.
    const std::uint64_t fit = std::uint64_t(Left()) * 8 / std::uint64_t(entryBits);
    return std::min(claimed, fit);
}

} // namespace mp4
