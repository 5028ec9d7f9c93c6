#pragma once

#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <vector>

namespace mp4
{

// The payload of a box held in memory (borrowed: the buffer it points into
// outlives it).
struct Payload {
    const uchar *data = nullptr;
    std::int64_t size = 0;
    quint32 type = 0;
};

// The child boxes of a payload, in order; a child that claims more than its
// parent holds ends the list.
std::vector<Payload> Children(const Payload &parent);
// The first child of that type.
std::optional<Payload> Child(const Payload &parent, quint32 type);

// Reads big-endian fields from a payload, front to back, never past its end:
// a read that does not fit yields nothing and moves nothing.
class CBoxReader
{
public:
    explicit CBoxReader(const Payload &payload) : m_data(payload.data), m_size(payload.size) {}

    std::optional<std::uint64_t> Read(int bytes);
    bool Skip(std::int64_t bytes);
    std::int64_t Left() const { return m_size - m_at; }
    // Where the next read starts.
    const uchar *Here() const { return m_data + m_at; }

    // How many entries of entryBits bits a table that claims `claimed` of
    // them really holds in what is left of the payload: never more than
    // fit (entries x entry size <= what the box holds).
    std::uint64_t Entries(std::uint64_t claimed, int entryBits) const;

private:
    const uchar *m_data;
    std::int64_t m_size;
    std::int64_t m_at = 0;
};

} // namespace mp4
