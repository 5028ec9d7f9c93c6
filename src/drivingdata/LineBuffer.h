#pragma once

#include "drivingdata/CTextParser.h"

#include <QByteArrayView>

#include <cstring>

namespace drivingdata
{

// A data-track line as the recorder's reader hands it out: at most 1023
// bytes, followed by zero bytes, so fixed positions past a short line read as
// zero. Only the head of the buffer is cleared: enough for every fixed
// position a line kind reads (the pulse line's last at 22).
class LineBuffer
{
public:
    static constexpr qsizetype kMaxLine = CTextParser::kMaxLine;
    static constexpr qsizetype kZeroedTail = 24;

    explicit LineBuffer(QByteArrayView line)
    {
        m_size = line.size() < kMaxLine ? line.size() : kMaxLine;
        if (m_size > 0)
            std::memcpy(m_bytes, line.data(), static_cast<size_t>(m_size));
        const qsizetype zeroEnd = m_size + kZeroedTail < kMaxLine + 1 ? m_size + kZeroedTail : kMaxLine + 1;
        std::memset(m_bytes + m_size, 0, static_cast<size_t>(zeroEnd - m_size));
    }

    char operator[](qsizetype i) const { return m_bytes[i]; }
    const char *Data() const { return m_bytes; }
    char *Data() { return m_bytes; }
    qsizetype Size() const { return m_size; }
    // The line's bytes (possibly holding zero bytes).
    QByteArrayView Text() const { return QByteArrayView(m_bytes, m_size); }

private:
    char m_bytes[kMaxLine + 1];
    qsizetype m_size = 0;
};

} // namespace drivingdata
