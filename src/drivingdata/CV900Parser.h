#pragma once

#include "drivingdata/CTextParser.h"

#include <cstdint>

namespace drivingdata
{

// The recorder model's parser. Differs from CTextParser in three points:
//   axis decoding   5 x (128 - b), range -635 to 640
//   GPS lines       only those starting exactly "G$GPRMC"
//   pulse lines     "P$ddmmyy?hhmmss?ssssss" while the pulse switch is on:
//                   a speed in km/h and the local-time instant of the date
//                   and time (the machine's time-zone rules)
class CV900Parser : public CTextParser
{
public:
    std::int32_t DecodeAxisX(std::uint8_t b) const override;
    std::int32_t DecodeAxisY(std::uint8_t b) const override;
    std::int32_t DecodeAxisZ(std::uint8_t b) const override;
    std::int32_t ParseLine(std::int32_t mediaTag, QByteArrayView line) override;

    // Nonzero = pulse lines are parsed. Off at construction.
    void SetPulseSwitch(std::int32_t on) { m_pulseSwitch = on; }
    std::int32_t PulseSwitch() const { return m_pulseSwitch; }

protected:
    bool IsGpsLine(const char *buffer) const override;

private:
    std::int32_t m_pulseSwitch = 0;
};

} // namespace drivingdata
