/*
 * Turns one data-track line into a G-sensor sample or a GPS fix, chosen by its leading byte.
 * ParseLine clears the last outcome, copies the line into a zero-padded buffer and dispatches;
 * ParseGSensor goes through the virtual axis decoders, so a subclass can change the scaling alone.
 */
#include "drivingdata/CTextParser.h"

#include "drivingdata/LineBuffer.h"

namespace drivingdata
{

std::int32_t CTextParser::DecodeAxisX(std::uint8_t b) const
{
    return BaseAxisValue(b);
}

std::int32_t CTextParser::DecodeAxisY(std::uint8_t b) const
{
    return BaseAxisValue(b);
}

std::int32_t CTextParser::DecodeAxisZ(std::uint8_t b) const
{
    return BaseAxisValue(b);
}

std::int32_t CTextParser::ResetSamples()
{
    m_gsensorFlag = 0;
    m_pulseFlag = 0;
    m_sample = CGSensorItem();
    m_fix = CGps();
    m_pulse = CSpeedItem();
    return 0;
}

bool CTextParser::IsGpsLine(const char *buffer) const
{
    return buffer[0] == 'G';
}

std::int32_t CTextParser::ParseGSensor(std::int32_t mediaTag, const char *buffer)
{
    // The three axis bytes are binary and may be zero; the buffer is
    // zero-filled past the line, as the recorder's reader hands it out.
    m_sample.x = DecodeAxisX(static_cast<std::uint8_t>(buffer[1]));
    // Without the unsigned cast, bytes from 0x80 up could turn negative; 0x90 gives 128 - 144 =
    // -16 here.
    m_sample.y = DecodeAxisY(static_cast<std::uint8_t>(buffer[2]));
    m_sample.z = DecodeAxisZ(static_cast<std::uint8_t>(buffer[3]));
    m_sample.tag = mediaTag;
    m_gsensorFlag = 1;
    return 1;
}

std::int32_t CTextParser::ParseLine(std::int32_t mediaTag, QByteArrayView line)
{
    // ParseRmc leaves fields it does not reach untouched, so the previous line's fix must be
    // cleared first.
    ResetSamples();
    const LineBuffer buffer(line);
    if (buffer[0] == 'M')
        return ParseGSensor(mediaTag, buffer.Data());
    if (IsGpsLine(buffer.Data()))
        return m_fix.ParseRmc(mediaTag, buffer.Text());
    return 0;
}

} // namespace drivingdata
