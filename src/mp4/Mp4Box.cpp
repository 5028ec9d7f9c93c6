#include "mp4/Mp4Box.h"

#include <QtEndian>

#include <algorithm>
#include <limits>

namespace mp4
{

std::optional<Box> ParseHeader(const uchar *bytes, std::int64_t available, std::int64_t at,
                               std::int64_t containerEnd)
{
    if (available - at < 8)
        return std::nullopt;
    Box box;
    box.offset = at;
    box.type = qFromBigEndian<quint32>(bytes + at + 4);
    const quint32 size32 = qFromBigEndian<quint32>(bytes + at);
    std::int64_t size = size32;
    if (size32 == 1) {
        if (available - at < 16)
            return std::nullopt;
        const quint64 large = qFromBigEndian<quint64>(bytes + at + 8);
        if (large > quint64(std::numeric_limits<std::int64_t>::max() - at))
            return std::nullopt;
        box.header = 16;
        size = std::int64_t(large);
    } else if (size32 == 0) {
        size = containerEnd - at;
    }
    if (size < box.header)
        return std::nullopt;
    box.end = at + size;
    return box;
}

bool IsPrintableType(quint32 type)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const uint c = (type >> shift) & 0xFF;
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

std::vector<Box> ReadTopLevel(QIODevice &device, int maxBoxes)
{
    std::vector<Box> boxes;
    const std::int64_t fileSize = device.size();
    std::int64_t offset = 0;
    while (offset + 8 <= fileSize && int(boxes.size()) < maxBoxes) {
        if (!device.seek(offset))
            break;
        uchar head[16];
        const qint64 got = device.read(reinterpret_cast<char *>(head), sizeof head);
        if (got < 8)
            break;
        // The header is parsed as if it sat at 0, then moved to its offset.
        std::optional<Box> box = ParseHeader(head, got, 0, fileSize - offset);
        if (!box || !IsPrintableType(box->type) ||
            box->end > std::numeric_limits<std::int64_t>::max() - offset)
            break;
        box->offset = offset;
        box->end += offset;
        boxes.push_back(*box);
        if (box->end >= fileSize)
            break;
        offset = box->end;
    }
    return boxes;
}

} // namespace mp4
