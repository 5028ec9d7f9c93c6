#pragma once

#include "recordings/repair/SampleProbe.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace recordings
{

// H.264 samples as MP4 stores them: access units of NAL units, each behind a
// big-endian length of 1 to 4 bytes. The parameter sets come from the track's
// avcC box; with them a sample is recognised by its NAL headers and the first
// fields of its slice headers, and its end by the start of the next access
// unit.
class CH264Form
{
public:
    // Reads the avcC record (the track's extradata). False, with error, when
    // it is not one or its parameter sets cannot be read.
    bool Init(const uint8_t *avcc, int size, QString &error);

    // Longest sample taken; longer ones count as invalid.
    void SetMaxSampleSize(qint64 bytes) { m_maxSample = bytes; }
    qint64 MaxSampleSize() const { return m_maxSample; }

    // The sample starting at data, of which avail bytes are present before
    // the media data ends.
    SampleProbe Probe(const uint8_t *data, qint64 avail) const;

    // frame_num counts modulo this.
    int MaxFrameNum() const { return m_maxFrameNum; }
    // The pictures' size in macroblocks, for the tests of the slice headers.
    int PictureMacroblocks() const { return m_mbCount; }

private:
    struct Slice {
        int type = 0;   // nal_unit_type: 1 or 5
        int refIdc = 0; // nal_ref_idc
        uint32_t firstMb = 0;
        uint32_t sliceType = 0;
        uint32_t ppsId = 0;
        uint32_t frameNum = 0;
    };
    bool ReadSps(const uint8_t *nal, int size, QString &error);
    bool ReadPps(const uint8_t *nal, int size);
    bool ReadSlice(const uint8_t *nal, qint64 size, Slice &slice) const;

    int m_lengthSize = 4;
    int m_log2MaxFrameNum = 4;
    int m_maxFrameNum = 16;
    bool m_separateColourPlane = false;
    int m_mbCount = 0;
    std::vector<uint32_t> m_ppsIds;
    qint64 m_maxSample = 4 << 20;
};

} // namespace recordings
