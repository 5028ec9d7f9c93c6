#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace recordings
{

// A fixed-size window onto one range of a file, moved forward as the walk
// goes: the walk sees every byte of a recording of any length through the
// same few megabytes.
class CMediaWindow
{
public:
    explicit CMediaWindow(qint64 capacity);
    ~CMediaWindow();
    CMediaWindow(const CMediaWindow &) = delete;
    CMediaWindow &operator=(const CMediaWindow &) = delete;

    bool Open(const QString &path);
    // Shows bytes held in memory instead of a file; they must outlive the
    // window's use.
    void OpenBytes(const uint8_t *data, qint64 size);
    // The range [begin, end) the window shows; nothing outside it is read.
    void SetRange(qint64 begin, qint64 end);
    qint64 End() const { return m_end; }
    qint64 Capacity() const { return qint64(m_buffer.size()); }

    // The bytes from pos on: avail is set to how many of `want` (at most
    // half the capacity) lie before the range's end, and fewer only when the
    // file cannot be read. Null when pos lies outside the range. The pointer
    // stays valid until the next call.
    const uint8_t *At(qint64 pos, qint64 want, qint64 &avail);

    // Reads bytes anywhere in the file into out; false when they are not all
    // there.
    bool ReadAt(qint64 pos, uint8_t *out, qint64 count) const;

private:
    int m_fd = -1;
    const uint8_t *m_bytes = nullptr; // the memory shown instead of a file
    qint64 m_byteCount = 0;
    std::vector<uint8_t> m_buffer;
    qint64 m_start = 0; // file offset of m_buffer[0]
    qint64 m_filled = 0;
    qint64 m_begin = 0;
    qint64 m_end = 0;
};

} // namespace recordings
