#pragma once

#include "drivingdata/CSpeedItem.h"

#include <cstdint>
#include <vector>

namespace drivingdata
{

// The speed readings of one recording and the rules that merge them: one
// reading a second of GPS time, a pulse speed replacing the GPS speed of its
// second. The data-track collector builds them with these rules and the speed
// gauge keeps them.
//
// A reading "with the same time" is the one the walk from the first reading
// finds before it meets a later time: readings come in ascending time, and a
// reading that breaks the order hides the readings after it from the walk.
// The walk always ends on a reading later than every one before it, so only
// those (the records) are searched, by bisection: a data track of n lines
// is merged in O(n log n), in whatever order its times come.
class CSpeedReadings
{
public:
    static constexpr float kNoSpeed = -100.0f; // speed of a reading without speed

    // Appends reading unless a reading with the same time exists.
    void Add(const CSpeedItem &reading);
    // A pulse reading: the reading of the same time keeps its tag and time,
    // takes the pulse speed (kNoSpeed when the pulse reading is not valid)
    // and becomes valid; without one, the pulse reading is appended.
    void MergePulse(const CSpeedItem &pulse);
    // Appends without looking for a reading of the same time (the final
    // reading of a recording, at its duration).
    void Append(const CSpeedItem &reading);

    void Clear();
    void Assign(std::vector<CSpeedItem> readings);
    // Hands the readings out and leaves none.
    std::vector<CSpeedItem> Take();
    const std::vector<CSpeedItem> &Items() const { return m_items; }

private:
    // Index of the reading with the same time, or -1.
    int FindSameTime(std::int64_t time) const;
    void NoteAppended();

    std::vector<CSpeedItem> m_items;
    // Indexes of the readings later than every reading before them, so in
    // strictly ascending time.
    std::vector<int> m_records;
};

} // namespace drivingdata
