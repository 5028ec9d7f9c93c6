#pragma once

#include <QIODevice>
#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <vector>

namespace mp4
{

constexpr quint32 Tag(const char (&t)[5])
{
    return quint32(uchar(t[0])) << 24 | quint32(uchar(t[1])) << 16 | quint32(uchar(t[2])) << 8 | uchar(t[3]);
}

// One box as its header describes it. Offsets count from the start of what
// was walked (the file, or the payload of the parent).
struct Box {
    quint32 type = 0;
    std::int64_t offset = 0; // of the header
    std::int64_t header = 8; // 8, or 16 with a 64-bit size
    std::int64_t end = 0;    // where the header says the box ends

    std::int64_t PayloadOffset() const { return offset + header; }
    std::int64_t PayloadSize() const { return end - offset - header; }
};

// The header at `at` of bytes[0, available) (at most 16 bytes are looked
// at). A size of 0 runs the box to containerEnd. None when the bytes do not
// hold a whole header or the size is smaller than the header itself; the end
// is not checked against the container (see ReadTopLevel and Children).
std::optional<Box> ParseHeader(const uchar *bytes, std::int64_t available, std::int64_t at,
                               std::int64_t containerEnd);

// Whether the type is four printable characters, as every real box type is.
bool IsPrintableType(quint32 type);

// The top-level boxes of a file, from its start: the walk ends at a box that
// is not one (no header, an unprintable type), at the first box that reaches
// or runs past the end of the device (it is kept: a recording cut short
// claims more media data than it holds), or after maxBoxes.
std::vector<Box> ReadTopLevel(QIODevice &device, int maxBoxes = 4096);

} // namespace mp4
