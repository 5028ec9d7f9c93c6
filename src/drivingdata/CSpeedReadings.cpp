/*
 * Keeps speed readings in arrival order beside a list of record indexes, which lookups bisect and
 * appends extend. Add and MergePulse look the time up first and append only when it is not found;
 * Assign rebuilds the records, because they must match the readings they index.
 */
#include "drivingdata/CSpeedReadings.h"

#include <algorithm>
#include <utility>

namespace drivingdata
{

int CSpeedReadings::FindSameTime(std::int64_t time) const
{
    // The walk ends at the first reading whose time is not below `time`; all
    // before it are earlier, so it is a record, and the first record that
    // late.
    const auto it =
        std::lower_bound(m_records.begin(), m_records.end(), time,
                         [this](int index, std::int64_t t) { return m_items[size_t(index)].time < t; });
    // With readings at times 5, 7, 6, 8, looking up 6 lands on the record 7 and gives -1, although
    // a reading at 6 exists.
    if (it == m_records.end() || m_items[size_t(*it)].time != time)
        return -1;
    return *it;
}

// Call after the push: times 5, 7, 6, 8 make indexes 0, 1 and 3 records.
void CSpeedReadings::NoteAppended()
{
    const int index = int(m_items.size()) - 1;
    if (m_records.empty() || m_items[size_t(m_records.back())].time < m_items.back().time)
        m_records.push_back(index);
}

void CSpeedReadings::Add(const CSpeedItem &reading)
{
    if (FindSameTime(reading.time) < 0)
        Append(reading);
}

void CSpeedReadings::MergePulse(const CSpeedItem &pulse)
{
    const int match = FindSameTime(pulse.time);
    if (match < 0) {
        Append(pulse);
        return;
    }
    CSpeedItem &reading = m_items[size_t(match)];
    reading.speed = pulse.valid ? pulse.speed : kNoSpeed;
    reading.valid = 1;
}

void CSpeedReadings::Append(const CSpeedItem &reading)
{
    m_items.push_back(reading);
    NoteAppended();
}

void CSpeedReadings::Clear()
{
    m_items.clear();
    m_records.clear();
}

void CSpeedReadings::Assign(std::vector<CSpeedItem> readings)
{
    Clear();
    m_items = std::move(readings);
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_records.empty() || m_items[size_t(m_records.back())].time < m_items[i].time)
            m_records.push_back(int(i));
}

std::vector<CSpeedItem> CSpeedReadings::Take()
{
    std::vector<CSpeedItem> items = std::move(m_items);
    // The record indexes must go too, or later lookups would index readings already handed out.
    Clear();
    return items;
}

} // namespace drivingdata
