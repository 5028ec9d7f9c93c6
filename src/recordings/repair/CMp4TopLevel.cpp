/*
 * Sorts a file into finished, cut short or not MP4 by which top-level boxes it holds, and gives
 * the byte ranges of its media data. Both Read overloads reset the object first, so one instance
 * can be reused; MediaRanges works from the boxes and file size the last Read stored.
 */
#include "recordings/repair/CMp4TopLevel.h"

#include "platform/UserFile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

namespace recordings
{

void CMp4TopLevel::Read(const QString &path)
{
    QString error;
    platform::UniqueFd fd = platform::OpenRegularFile(path, error);
    // QFile does not close a descriptor it is handed, so fd has to outlive the read below.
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
    m_boxes = mp4::ReadTopLevel(device);
    for (const mp4::Box &box : m_boxes) {
        if (box.type != mp4::Tag("ftyp"))
            continue;
        if (box.PayloadSize() >= 4 && device.seek(box.PayloadOffset()))
            m_brand = device.read(4);
        break;
    }

    const auto has = [this](quint32 type) {
        return std::any_of(m_boxes.begin(), m_boxes.end(),
                           [type](const mp4::Box &b) { return b.type == type; });
    };
    // The index decides first: a file with both moov and mdat is Complete, in whichever order they
    // are stored.
    if (has(mp4::Tag("moov")))
        m_state = State::Complete;
    else if (has(mp4::Tag("mdat")))
        m_state = State::CutShort;
    else
        m_state = State::NotMp4;
}

std::vector<CMp4TopLevel::Range> CMp4TopLevel::MediaRanges() const
{
    std::vector<Range> ranges;
    for (const mp4::Box &b : m_boxes) {
        if (b.type != mp4::Tag("mdat"))
            continue;
        const qint64 begin = b.PayloadOffset();
        // A box can claim more than was written: payload from 48, claimed end 5000, file size 3000
        // gives [48, 3000). A box with no payload bytes in the file gives no range.
        const qint64 end = std::min<qint64>(b.end, m_fileSize);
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
