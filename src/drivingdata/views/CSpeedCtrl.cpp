#include "drivingdata/views/CSpeedCtrl.h"

#include "controls/BitmapFile.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace drivingdata
{

namespace
{

// The three digits of a shown value: the last three decimal places of a
// whole, non-negative number, leading zeros kept.
std::array<std::uint16_t, 3> DigitsOf(double whole)
{
    const auto v = static_cast<int>(std::fmod(whole, 1000.0));
    return {static_cast<std::uint16_t>(v / 100 % 10), static_cast<std::uint16_t>(v / 10 % 10),
            static_cast<std::uint16_t>(v % 10)};
}

constexpr std::array<std::uint16_t, 3> kBlankDigits{CSpeedCtrl::kBlankDigit, CSpeedCtrl::kBlankDigit,
                                                    CSpeedCtrl::kBlankDigit};

} // namespace

CSpeedCtrl::CSpeedCtrl(QWidget *parent, int number) : QWidget(parent)
{
    SetControlNumber(number);
    // Every pixel is painted from the off-screen picture; nothing to erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CSpeedCtrl::~CSpeedCtrl() = default;

bool CSpeedCtrl::Create(const QString &windowText, const QRect &rect, QWidget *parent, int number)
{
    setParent(parent);
    setWindowTitle(windowText);
    SetControlNumber(number);
    setGeometry(rect);
    return true;
}

bool CSpeedCtrl::LoadPictures(controls::CTCImageList &list, int &width, int &height, const QString &path,
                              int cellWidth, int cellHeight, QRgb transparent)
{
    list = controls::CTCImageList();
    width = cellWidth;
    height = cellHeight;
    const QImage bitmap = controls::LoadBitmapFile(path);
    if (bitmap.isNull())
        return false;
    return list.BuildFromBitmap(bitmap, cellWidth, cellHeight, transparent);
}

bool CSpeedCtrl::LoadDigitPictures(const QString &path, int cellWidth, int cellHeight, QRgb transparent)
{
    const bool loaded =
        LoadPictures(m_digitPictures, m_digitWidth, m_digitHeight, path, cellWidth, cellHeight, transparent);
    update();
    return loaded;
}

bool CSpeedCtrl::LoadUnitPictures(const QString &path, int cellWidth, int cellHeight, QRgb transparent)
{
    const bool loaded =
        LoadPictures(m_unitPictures, m_unitWidth, m_unitHeight, path, cellWidth, cellHeight, transparent);
    update();
    return loaded;
}

void CSpeedCtrl::ClearReadings()
{
    m_readings.clear();
    m_tagsSorted = true;
    m_timesSorted = true;
    m_lastIndex = 0;
    m_repeatCount = 0;
}

void CSpeedCtrl::Blank()
{
    SetDigits(kBlankDigits);
}

void CSpeedCtrl::SetDigits(const std::array<std::uint16_t, 3> &digits)
{
    if (digits == m_digits)
        return;
    m_digits = digits;
    update();
}

int CSpeedCtrl::FindSameTime(std::int64_t time) const
{
    // The walk from the first reading ends at a later time: readings come in
    // ascending time. With ascending times a bisection finds the same one.
    if (m_timesSorted) {
        const auto it = std::lower_bound(m_readings.begin(), m_readings.end(), time,
                                         [](const CSpeedItem &r, std::int64_t t) { return r.time < t; });
        return it != m_readings.end() && it->time == time ? static_cast<int>(it - m_readings.begin()) : -1;
    }
    for (std::size_t i = 0; i < m_readings.size(); ++i) {
        if (m_readings[i].time > time)
            return -1;
        if (m_readings[i].time == time)
            return static_cast<int>(i);
    }
    return -1;
}

void CSpeedCtrl::NoteAppended()
{
    const std::size_t n = m_readings.size();
    if (n < 2)
        return;
    const CSpeedItem &before = m_readings[n - 2];
    const CSpeedItem &added = m_readings[n - 1];
    m_tagsSorted = m_tagsSorted && before.tag <= added.tag;
    m_timesSorted = m_timesSorted && before.time <= added.time;
}

void CSpeedCtrl::AddReading(const CSpeedItem &reading)
{
    if (FindSameTime(reading.time) < 0)
        AppendReading(reading);
}

void CSpeedCtrl::MergePulseReading(const CSpeedItem &pulse)
{
    const int match = FindSameTime(pulse.time);
    if (match < 0) {
        AppendReading(pulse);
        return;
    }
    CSpeedItem &reading = m_readings[match];
    reading.speed = pulse.valid ? pulse.speed : kNoSpeed;
    reading.valid = 1;
}

void CSpeedCtrl::AppendReading(const CSpeedItem &reading)
{
    m_readings.push_back(reading);
    NoteAppended();
}

void CSpeedCtrl::SetReadings(std::vector<CSpeedItem> readings)
{
    m_readings = std::move(readings);
    m_tagsSorted = std::is_sorted(m_readings.begin(), m_readings.end(),
                                  [](const CSpeedItem &a, const CSpeedItem &b) { return a.tag < b.tag; });
    m_timesSorted = std::is_sorted(m_readings.begin(), m_readings.end(),
                                   [](const CSpeedItem &a, const CSpeedItem &b) { return a.time < b.time; });
    m_lastIndex = 0;
    m_repeatCount = 0;
}

int CSpeedCtrl::ReadingAt(std::int32_t t) const
{
    const int count = GetCount();
    if (count == 0 || t < m_readings.front().tag)
        return -1;
    if (m_tagsSorted) {
        const auto it = std::upper_bound(m_readings.begin() + 1, m_readings.end(), t,
                                         [](std::int32_t v, const CSpeedItem &r) { return v < r.tag; });
        return static_cast<int>(it - m_readings.begin()) - 1;
    }
    for (int j = 1; j < count; ++j) {
        if (m_readings[j].tag > t)
            return j - 1;
    }
    return count - 1;
}

void CSpeedCtrl::ShowSpeedAt(std::int32_t ms)
{
    const int index = ReadingAt(ms);
    if (index < 0)
        Blank();
    else
        ShowReading(index);
}

void CSpeedCtrl::ShowReading(int index)
{
    if (index == m_lastIndex) {
        if (m_repeatCount < std::numeric_limits<std::int32_t>::max())
            ++m_repeatCount;
        if (m_repeatCount > m_holdLimit) {
            Blank();
            return;
        }
    } else {
        m_repeatCount = 0;
    }
    m_lastIndex = index;

    const CSpeedItem &reading = m_readings[index];
    const float speed = reading.valid == 1 ? reading.speed : kNoSpeed;
    // Rounded half up; a speed that is not a number or infinite (from a
    // corrupt line) has no digits to show.
    const double rounded = std::trunc(static_cast<double>(m_factor * speed) + 0.5);
    if (!std::isfinite(rounded) || rounded < 0) {
        Blank();
        return;
    }
    SetDigits(DigitsOf(rounded));
}

void CSpeedCtrl::SetHoldLimit(std::int32_t ticks)
{
    if (ticks < 1)
        return;
    const std::int64_t scaled = static_cast<std::int64_t>(ticks / m_holdLimit) * m_repeatCount;
    m_repeatCount =
        static_cast<std::int32_t>(std::min<std::int64_t>(scaled, std::numeric_limits<std::int32_t>::max()));
    m_holdLimit = ticks;
}

QSize CSpeedCtrl::sizeHint() const
{
    const int unitLeft = 3 * (m_spacing + m_digitWidth);
    return {std::max(unitLeft + m_unitWidth, 1), std::max(m_digitHeight, 1)};
}

void CSpeedCtrl::paintEvent(QPaintEvent *)
{
    // Qt's backing store is the off-screen picture: the screen only ever
    // receives the finished drawing.
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    if (HasDigitPictures()) {
        for (int i = 0; i < 3; ++i)
            m_digitPictures.Draw(painter, m_digits[i], QPoint(i * (m_digitWidth + m_spacing), 0));
    }
    if (HasUnitPictures())
        m_unitPictures.Draw(painter, m_unitIndex,
                            QPoint(3 * (m_spacing + m_digitWidth), m_digitHeight - m_unitHeight));
}

} // namespace drivingdata
