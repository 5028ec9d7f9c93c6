#pragma once

// Boxes built byte by byte for the box-reader tests.

#include <QByteArray>
#include <QtEndian>

#include <cstdint>
#include <initializer_list>

namespace mp4test
{

inline QByteArray Be(std::uint64_t v, int bytes)
{
    QByteArray out(bytes, '\0');
    for (int i = bytes - 1; i >= 0; --i, v >>= 8)
        out[i] = char(v & 0xFF);
    return out;
}

inline QByteArray U32(std::uint64_t v)
{
    return Be(v, 4);
}

// A box with an 8-byte header around its payload.
inline QByteArray MakeBox(const char *type, const QByteArray &payload)
{
    return U32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

// A full box (version and flags) holding a count and its entries.
inline QByteArray Table(const char *type, std::uint64_t count, std::initializer_list<std::uint64_t> entries,
                        int entryBytes = 4, const QByteArray &before = {})
{
    QByteArray payload = U32(0) + before + U32(count);
    for (std::uint64_t e : entries)
        payload += Be(e, entryBytes);
    return MakeBox(type, payload);
}

} // namespace mp4test
