/*
 * Turns a media time into three digit cells and paints them beside a unit picture. The calls that
 * change the readings also track whether their tags ascend, which decides how ReadingAt searches.
 * On a position tick ShowSpeedAt looks up the reading in force, ShowReading counts its repeats and
 * converts its speed, and SetDigits schedules a repaint only if a cell changed. New or cleared
 * readings leave the digits as they are until the next ShowSpeedAt or Blank.
 */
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
    // fmod comes before the cast so that a huge value still fits an int: 1234 leaves 234, giving
    // cells 2, 3 and 4.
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
    // Comes before setGeometry, so that rect is taken in the new parent's coordinates. Changing
    // the parent hides a visible widget, so it must be shown again afterwards.
    setParent(parent);
    setWindowTitle(windowText);
    SetControlNumber(number);
    setGeometry(rect);
    return true;
}

bool CSpeedCtrl::LoadPictures(controls::CTCImageList &list, int &width, int &height, const QString &path,
                              int cellWidth, int cellHeight, QRgb transparent)
{
    // Emptied first, so a failed load leaves no pictures; the cell size is stored all the same and
    // still counts in sizeHint.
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
    m_readings.Clear();
    m_tagsSorted = true;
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

void CSpeedCtrl::NoteAppended()
{
    const std::vector<CSpeedItem> &readings = m_readings.Items();
    const std::size_t n = readings.size();
    // Compares only the newest pair, so it must run after each single append; once false, the flag
    // stays false until ClearReadings or SetReadings.
    if (n >= 2)
        m_tagsSorted = m_tagsSorted && readings[n - 2].tag <= readings[n - 1].tag;
}

void CSpeedCtrl::AddReading(const CSpeedItem &reading)
{
    const std::size_t before = m_readings.Items().size();
    m_readings.Add(reading);
    if (m_readings.Items().size() != before)
        NoteAppended();
}

void CSpeedCtrl::MergePulseReading(const CSpeedItem &pulse)
{
    const std::size_t before = m_readings.Items().size();
    m_readings.MergePulse(pulse);
    if (m_readings.Items().size() != before)
        NoteAppended();
}

void CSpeedCtrl::AppendReading(const CSpeedItem &reading)
{
    m_readings.Append(reading);
    NoteAppended();
}

void CSpeedCtrl::SetReadings(std::vector<CSpeedItem> readings)
{
    m_readings.Assign(std::move(readings));
    const std::vector<CSpeedItem> &items = m_readings.Items();
    m_tagsSorted = std::is_sorted(items.begin(), items.end(),
                                  [](const CSpeedItem &a, const CSpeedItem &b) { return a.tag < b.tag; });
    m_lastIndex = 0;
    m_repeatCount = 0;
}

int CSpeedCtrl::ReadingAt(std::int32_t t) const
{
    const int count = GetCount();
    const std::vector<CSpeedItem> &readings = m_readings.Items();
    if (count == 0 || t < readings.front().tag)
        return -1;
    if (m_tagsSorted) {
        // The first tag is already known to be at or below t, so the search starts at the second:
        // with tags 0, 1000 and 2000, t = 1500 finds index 2 and returns 1.
        const auto it = std::upper_bound(readings.begin() + 1, readings.end(), t,
                                         [](std::int32_t v, const CSpeedItem &r) { return v < r.tag; });
        return static_cast<int>(it - readings.begin()) - 1;
    }
    // Bisecting needs ascending tags; here the first later tag ends the scan, so tags 0, 3000 and
    // 1000 with t = 1500 give 0.
    for (int j = 1; j < count; ++j) {
        if (readings[size_t(j)].tag > t)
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
    // With a limit of 20, the first 20 repeats keep the speed and the 21st blanks it; another
    // index restarts the count.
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

    const CSpeedItem &reading = m_readings.Items()[size_t(index)];
    const float speed = reading.valid == 1 ? reading.speed : kNoSpeed;
    // Rounded half up; a speed that is not a number or infinite (from a
    // corrupt line) has no digits to show.
    const double rounded = std::trunc(static_cast<double>(m_factor * speed) + 0.5);
    if (!std::isfinite(rounded) || rounded < 0) {
        Blank();
        return;
    }
    // At factor 0.621 a speed of 100 becomes 62.6 with the half added, so 62 is shown as 0, 6, 2.
    SetDigits(DigitsOf(rounded));
}

void CSpeedCtrl::SetHoldLimit(std::int32_t ticks)
{
    if (ticks < 1)
        return;
    // Integer division: going from 20 to 40 turns a count of 7 into 14. The old limit cannot be 0,
    // since it starts at 20 and values below 1 are refused.
    const std::int64_t scaled = static_cast<std::int64_t>(ticks / m_holdLimit) * m_repeatCount;
    m_repeatCount =
        static_cast<std::int32_t>(std::min<std::int64_t>(scaled, std::numeric_limits<std::int32_t>::max()));
    m_holdLimit = ticks;
}

QSize CSpeedCtrl::sizeHint() const
{
    // Must match the unit's position in paintEvent: digits 20 wide with spacing 2 put it at 66.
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
    // The bottom edges line up: digits 40 high and a unit 15 high put the unit at y = 25.
    if (HasUnitPictures())
        m_unitPictures.Draw(painter, m_unitIndex,
                            QPoint(3 * (m_spacing + m_digitWidth), m_digitHeight - m_unitHeight));
}

} // namespace drivingdata
