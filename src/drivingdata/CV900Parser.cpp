#include "drivingdata/CV900Parser.h"

#include "drivingdata/LineBuffer.h"
#include "drivingdata/NmeaFields.h"

#include <cmath>
#include <cstring>

namespace drivingdata
{

namespace
{

constexpr char kRmcName[] = "G$GPRMC";
constexpr int kAxisScale = 5;

// Fixed positions of a pulse line "P$ddmmyy?hhmmss?ssssss".
constexpr int kPulseDate = 2;
constexpr int kPulseDateEnd = 8;
constexpr int kPulseTime = 9;
constexpr int kPulseTimeEnd = 15;
constexpr int kPulseSpeed = 16;
constexpr int kPulseSpeedEnd = 22;

// Characters [from, to) of a buffer, up to its first zero byte.
QByteArrayView Field(const char *buffer, int from, int to)
{
    const void *nul = std::memchr(buffer + from, 0, static_cast<size_t>(to - from));
    const int end = nul ? static_cast<int>(static_cast<const char *>(nul) - buffer) : to;
    return QByteArrayView(buffer + from, end - from);
}

QByteArrayView Pair(const char *buffer, int from, int fieldEnd)
{
    return Field(buffer, from, from + 2 < fieldEnd ? from + 2 : fieldEnd);
}

} // namespace

std::int32_t CV900Parser::DecodeAxisX(std::uint8_t b) const
{
    return kAxisScale * BaseAxisValue(b);
}

std::int32_t CV900Parser::DecodeAxisY(std::uint8_t b) const
{
    return kAxisScale * BaseAxisValue(b);
}

std::int32_t CV900Parser::DecodeAxisZ(std::uint8_t b) const
{
    return kAxisScale * BaseAxisValue(b);
}

bool CV900Parser::IsGpsLine(const char *buffer) const
{
    return std::strncmp(buffer, kRmcName, sizeof kRmcName - 1) == 0;
}

std::int32_t CV900Parser::ParseLine(std::int32_t mediaTag, QByteArrayView line)
{
    ResetSamples();
    LineBuffer buffer(line);
    const char *b = buffer.Data();
    if (b[0] == 'M')
        return ParseGSensor(mediaTag, b);
    if (IsGpsLine(b))
        return m_fix.ParseRmc(mediaTag, buffer.Text());
    if (!m_pulseSwitch || b[0] != 'P' || b[1] != '$')
        return 0;

    // Each field ends at its separator (read as a zero byte) or at the first
    // zero byte inside it; the speed ends at position 22 at the latest.
    const int day = nmea::PairToInt(Pair(b, kPulseDate, kPulseDateEnd));
    const int month = nmea::PairToInt(Pair(b, kPulseDate + 2, kPulseDateEnd));
    const int yy = nmea::PairToInt(Pair(b, kPulseDate + 4, kPulseDateEnd));
    const int hour = nmea::PairToInt(Pair(b, kPulseTime, kPulseTimeEnd));
    const int minute = nmea::PairToInt(Pair(b, kPulseTime + 2, kPulseTimeEnd));
    const int second = nmea::PairToInt(Pair(b, kPulseTime + 4, kPulseTimeEnd));
    const float speed = static_cast<float>(nmea::ToDecimal(Field(b, kPulseSpeed, kPulseSpeedEnd)));

    m_pulse.tag = mediaTag;
    m_pulse.time = nmea::LocalInstant(nmea::ExpandYear(yy), month, day, hour, minute, second);
    // A speed such as "1e99" overflows the float; it must not reach the gauge.
    m_pulse.speed = std::isfinite(speed) ? speed : 0.0f;
    m_pulse.valid = std::isfinite(speed) ? 1 : 0;
    m_pulseFlag = 1;
    return 1;
}

} // namespace drivingdata
