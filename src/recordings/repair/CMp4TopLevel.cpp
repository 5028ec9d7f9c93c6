/*
 * Steps from box header to box header through a file, without reading payloads, and classes the
 * file by which box types turned up. The walk fills the box list first, and both the state and the
 * media ranges are derived from that list. A malformed header ends the walk but keeps the boxes
 * found before it, so a damaged tail does not hide the media data in front of it.
 */
#include "recordings/repair/CMp4TopLevel.h"

#include "platform/UserFile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

namespace recordings
{

namespace
{

bool IsFourCc(const QByteArray &type)
{
    return type.size() == 4 &&
           std::all_of(type.begin(), type.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

} // namespace

void CMp4TopLevel::Read(const QString &path)
{
    QString error;
    platform::UniqueFd fd = platform::OpenRegularFile(path, error);
    QFile file;
    if (!fd.IsValid() || !file.open(fd.Get(), QIODevice::ReadOnly)) {
        *this = CMp4TopLevel();
        return;
    }
    Read(file);
}

void CMp4TopLevel::Read(QIODevice &device)
{
    *this = CMp4TopLevel();
    m_fileSize = device.size();
    qint64 offset = 0;
    // A recording has a handful of top-level boxes; a long run of tiny ones
    // is not a recording, and the walk stops there.
    constexpr int kMaxBoxes = 4096;
    while (offset + 8 <= m_fileSize && int(m_boxes.size()) < kMaxBoxes) {
        if (!device.seek(offset))
            break;
        const QByteArray head = device.read(16);
        // Sixteen bytes cover the long header form, but a box in the last 8 to 15 bytes of the
        // file is still accepted if it uses the short form.
        if (head.size() < 8)
            break;
        Box box;
        box.type = head.mid(4, 4);
        if (!IsFourCc(box.type))
            break;
        box.offset = offset;
        const quint32 size32 = qFromBigEndian<quint32>(head.constData());
        qint64 size = size32;
        if (size32 == 1) {
            if (head.size() < 16)
                break;
            const quint64 large = qFromBigEndian<quint64>(head.constData() + 8);
            if (large > quint64(std::numeric_limits<qint64>::max()))
                break;
            box.header = 16;
            size = qint64(large);
        } else if (size32 == 0) {
            size = m_fileSize - offset; // the box runs to the end of the file
        }
        // A size smaller than the header would move offset into the header itself or leave it in
        // place; past this test each step goes forward by at least 8 bytes.
        if (size < box.header)
            break;
        box.end = offset + size;
        if (box.type == "ftyp" && head.size() >= 12)
            m_brand = head.mid(8, 4);
        m_boxes.push_back(box);
        if (box.end >= m_fileSize)
            break;
        offset = box.end;
    }

    const auto has = [this](const char *type) {
        return std::any_of(m_boxes.begin(), m_boxes.end(), [type](const Box &b) { return b.type == type; });
    };
    // The index decides first: a file with both moov and mdat is Complete, whatever their order.
    if (has("moov"))
        m_state = State::Complete;
    else if (has("mdat"))
        m_state = State::CutShort;
    else
        m_state = State::NotMp4;
}

std::vector<CMp4TopLevel::Range> CMp4TopLevel::MediaRanges() const
{
    std::vector<Range> ranges;
    for (const Box &b : m_boxes) {
        if (b.type != "mdat")
            continue;
        const qint64 begin = b.offset + b.header;
        // An mdat at offset 40 with an 8-byte header that claims to end at 5000, in a file of 1200
        // bytes, gives [48, 1200).
        const qint64 end = std::min(b.end, m_fileSize);
        if (end > begin)
            ranges.push_back({begin, end});
    }
    return ranges;
}

bool IsCutShort(const QString &path)
{
    CMp4TopLevel top;
    top.Read(path);
    return top.GetState() == CMp4TopLevel::State::CutShort;
}

} // namespace recordings
