#include "drivingdata/CGps.h"

#include "drivingdata/NmeaFields.h"

#include <cmath>

namespace drivingdata
{

namespace
{

constexpr double kKmhPerKnot = 1.852;
constexpr qsizetype kMaxLine = 1023;

// Splits a sentence at commas. The first field starts after any commas at the
// very start; after that every comma ends a field (so ",," is an empty field)
// and the last field runs to the end of the line.
class FieldReader
{
public:
    explicit FieldReader(QByteArrayView line) : m_line(line)
    {
        while (m_pos < m_line.size() && m_line[m_pos] == ',')
            ++m_pos;
    }

    // The next field; false when the line has no more fields.
    bool Next(QByteArrayView &field)
    {
        if (m_done)
            return false;
        const qsizetype comma = m_line.indexOf(',', m_pos);
        if (comma < 0) {
            field = m_line.sliced(m_pos);
            m_done = true;
        } else {
            field = m_line.sliced(m_pos, comma - m_pos);
            m_pos = comma + 1;
        }
        return true;
    }

private:
    QByteArrayView m_line;
    qsizetype m_pos = 0;
    bool m_done = false;
};

// Characters from..from+1 of a field; empty past its end.
QByteArrayView Pair(QByteArrayView field, qsizetype from)
{
    return from < field.size() ? field.sliced(from) : QByteArrayView();
}

// A non-finite number (an exponent can overflow a float) must never reach a
// view: the field becomes 0 and the fix invalid.
void DropNonFinite(float &value, std::int32_t &valid)
{
    if (!std::isfinite(value)) {
        value = 0;
        valid = 0;
    }
}

} // namespace

int CGps::ParseRmc(std::int32_t mediaTag, QByteArrayView line)
{
    tag = mediaTag;
    if (line.size() > kMaxLine)
        line = line.first(kMaxLine);
    const qsizetype nul = line.indexOf('\0');
    if (nul >= 0)
        line = line.first(nul);

    FieldReader fields(line);
    QByteArrayView f;
    const auto finish = [this](int result) {
        DropNonFinite(latitude, valid);
        DropNonFinite(longitude, valid);
        DropNonFinite(speed, valid);
        DropNonFinite(course, valid);
        return result;
    };

    if (!fields.Next(f)) // sentence name, ignored
        return finish(0);
    if (!fields.Next(f))
        return finish(0);
    hour = static_cast<std::int8_t>(nmea::PairToInt(Pair(f, 0)));
    minute = static_cast<std::int8_t>(nmea::PairToInt(Pair(f, 2)));
    second = static_cast<std::int8_t>(nmea::PairToInt(Pair(f, 4)));
    if (!fields.Next(f))
        return finish(0);
    valid = f.startsWith('A') ? 1 : 0;
    if (!fields.Next(f))
        return finish(0);
    latitude = static_cast<float>(nmea::ToDecimal(f));
    if (!fields.Next(f))
        return finish(0);
    if (!f.startsWith('N'))
        latitude = -latitude;
    if (!fields.Next(f))
        return finish(0);
    longitude = static_cast<float>(nmea::ToDecimal(f));
    if (!fields.Next(f))
        return finish(0);
    if (!f.startsWith('E'))
        longitude = -longitude;
    if (!fields.Next(f))
        return finish(0);
    speed = static_cast<float>(nmea::ToDecimal(f) * kKmhPerKnot);
    if (!fields.Next(f))
        return finish(0);
    course = static_cast<float>(nmea::ToDecimal(f));
    if (!fields.Next(f))
        return finish(0);
    day = static_cast<std::int8_t>(nmea::PairToInt(Pair(f, 0)));
    month = static_cast<std::int8_t>(nmea::PairToInt(Pair(f, 2)));
    year = static_cast<std::int8_t>(nmea::PairToInt(Pair(f, 4)));

    time = nmea::UtcInstant(nmea::ExpandYear(year), month, day, hour, minute, second);
    return finish(1);
}

double ToDegrees(double v)
{
    const double whole = std::trunc(v);
    return whole + (v - whole) * 100.0 / 60.0;
}

} // namespace drivingdata
