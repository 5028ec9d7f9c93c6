/*
 * Serves the bytes of one range at a time, either from a buffer refilled by positioned reads or
 * straight from memory the caller owns. Open or OpenBytes picks the source, SetRange then sets the
 * bounds and empties the buffer, and At moves the buffer forward on demand. A fresh window has the
 * range [0, 0), so At gives null until SetRange is called. ReadAt goes round both buffer and
 * range, so it leaves the pointer last given by At intact.
 */
#include "recordings/repair/CMediaWindow.h"

#include "platform/ReadAt.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace recordings
{

CMediaWindow::CMediaWindow(qint64 capacity) : m_buffer(size_t(std::max<qint64>(capacity, 1 << 16))) {}

CMediaWindow::~CMediaWindow()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CMediaWindow::Open(const QString &path)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_bytes = nullptr;
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    m_start = m_filled = 0;
    if (m_fd >= 0)
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return m_fd >= 0;
}

void CMediaWindow::OpenBytes(const uint8_t *data, qint64 size)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_bytes = data;
    m_byteCount = size;
}

void CMediaWindow::SetRange(qint64 begin, qint64 end)
{
    m_begin = begin;
    m_end = std::max(begin, end);
    m_start = begin;
    m_filled = 0;
}

bool CMediaWindow::ReadAt(qint64 pos, uint8_t *out, qint64 count) const
{
    if (m_bytes) {
        // Compared by subtraction, since pos + count could overflow for a large count.
        if (pos < 0 || count < 0 || pos > m_byteCount || count > m_byteCount - pos)
            return false;
        std::memcpy(out, m_bytes + pos, size_t(count));
        return true;
    }
    return platform::ReadAt(m_fd, out, count, pos) == count;
}

const uint8_t *CMediaWindow::At(qint64 pos, qint64 want, qint64 &avail)
{
    avail = 0;
    if (m_bytes) {
        if (pos < m_begin || pos >= std::min(m_end, m_byteCount))
            return nullptr;
        avail = std::min(m_end, m_byteCount) - pos;
        return m_bytes + pos;
    }
    if (m_fd < 0 || pos < m_begin || pos >= m_end)
        return nullptr;
    want = std::min({want, Capacity() / 2, m_end - pos});
    if (pos < m_start || pos + want > m_start + m_filled) {
        // Keep what the window already holds from pos on, and fill the rest.
        qint64 kept = 0;
        // With m_start 0 and m_filled 100, pos 60 keeps 40 bytes and moves them to the front. The
        // two stretches can overlap, hence memmove. A pos before m_start keeps nothing, so
        // stepping back costs a full refill.
        if (pos >= m_start && pos < m_start + m_filled) {
            kept = m_start + m_filled - pos;
            std::memmove(m_buffer.data(), m_buffer.data() + (pos - m_start), size_t(kept));
        }
        m_start = pos;
        m_filled = kept;
        const qint64 room = std::min(Capacity(), m_end - pos) - kept;
        m_filled = kept + platform::ReadAt(m_fd, m_buffer.data() + kept, room, pos + kept);
    }
    // The window never reaches past the range, so all it holds from pos on
    // is there for the caller.
    avail = m_filled - (pos - m_start);
    return m_buffer.data() + (pos - m_start);
}

} // namespace recordings
