#pragma once

#include "recordings/repair/SampleProbe.h"

#include <QByteArrayView>

#include <cstdint>

namespace recordings
{

// Samples of the data track: a 2-byte big-endian length and that many bytes
// of one line, nothing else. A sample counts only when its line follows the
// line grammar of the recorder:
//   "M" + three raw bytes                   G-sensor reading (4 bytes)
//   "G$GPRMC,...*hh"                         RMC sentence, checksum right
//   "P$ddmmyy hhmmss sss.ss"                 pulse reading (22 bytes)
class CDataLineForm
{
public:
    // Whether 2-byte empty samples (a muxer's padding) are taken too.
    void SetEmptySamples(bool allowed) { m_empty = allowed; }

    SampleProbe Probe(const uint8_t *data, qint64 avail) const;

    // Whether line (without the length) follows the grammar above.
    static bool IsLine(QByteArrayView line);
    // Whether the first bytes of a line could begin one.
    static bool CouldBeginLine(QByteArrayView start);

private:
    bool m_empty = false;
};

} // namespace recordings
