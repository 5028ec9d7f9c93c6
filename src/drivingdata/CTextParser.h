#pragma once

#include "drivingdata/CGSensorItem.h"
#include "drivingdata/CGps.h"
#include "drivingdata/CSpeedItem.h"

#include <QByteArrayView>

#include <cstdint>

namespace drivingdata
{

// The data-track line parser. It keeps the outcome of the last line only:
// after ParseLine returns nonzero, GSensorFlag() set means CurrentSample() is
// new, PulseFlag() set means CurrentPulse() is new, and neither means
// CurrentFix() is new (a GPS line).
//
// Lines:
//   "M" + three raw bytes          G-sensor sample (bytes may be zero)
//   "G..." (any line starting G)   RMC sentence
// A line is bytes, not text; at most its first 1023 bytes are looked at.
class CTextParser
{
public:
    CTextParser() = default;
    virtual ~CTextParser() = default;

    // Decoded reading of one axis byte (0x80 is 0; smaller bytes positive).
    virtual std::int32_t DecodeAxisX(std::uint8_t b) const;
    virtual std::int32_t DecodeAxisY(std::uint8_t b) const;
    virtual std::int32_t DecodeAxisZ(std::uint8_t b) const;

    // Parses one line with its media time in ms. Clears the outcome first.
    // Returns nonzero when the line produced a record.
    virtual std::int32_t ParseLine(std::int32_t mediaTag, QByteArrayView line);

    // Clears both flags and the three current records; returns 0.
    virtual std::int32_t ResetSamples();

    std::int32_t GSensorFlag() const { return m_gsensorFlag; }
    std::int32_t PulseFlag() const { return m_pulseFlag; }
    const CGSensorItem &CurrentSample() const { return m_sample; }
    const CGps &CurrentFix() const { return m_fix; }
    const CSpeedItem &CurrentPulse() const { return m_pulse; }

    // Longest line the parser looks at; bytes beyond it are ignored.
    static constexpr int kMaxLine = 1023;

protected:
    // Whether the line in buffer (followed by zero bytes) is a GPS sentence
    // for this parser.
    virtual bool IsGpsLine(const char *buffer) const;
    // Parses a G-sensor line held in buffer (zero-filled after the line).
    std::int32_t ParseGSensor(std::int32_t mediaTag, const char *buffer);

    std::int32_t m_gsensorFlag = 0;
    std::int32_t m_pulseFlag = 0;
    CGSensorItem m_sample;
    CGps m_fix;
    CSpeedItem m_pulse;
};

// Base axis decoding: 128 - b, range -127 to 128.
inline std::int32_t BaseAxisValue(std::uint8_t b)
{
    return 128 - static_cast<std::int32_t>(b);
}

} // namespace drivingdata
