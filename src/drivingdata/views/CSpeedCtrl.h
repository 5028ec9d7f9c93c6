#pragma once

#include "controls/CTCImageList.h"
#include "controls/ControlEventSink.h"
#include "drivingdata/CSpeedItem.h"
#include "drivingdata/CSpeedReadings.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

namespace drivingdata
{

// Shows the vehicle's speed at the playback position as three digit pictures
// followed by a unit picture (km/h or mph), both cut from bitmap strips.
//
// It holds the speed readings of the open recording, in ascending time: one
// per valid GPS fix, a pulse speed replacing the GPS speed of the same second,
// and a final reading at the recording's duration. The digits go blank when
// no reading is in force, when the reading holds no speed, or when the same
// reading has stayed in force for more position ticks than the hold limit
// (a recording whose fixes stopped must not show a stale speed for long).
class CSpeedCtrl : public QWidget, public controls::ControlReporter
{
    Q_OBJECT

public:
    static constexpr std::uint16_t kBlankDigit = 10; // picture index of a blank digit
    static constexpr std::int32_t kDefaultHoldLimit = 20;
    static constexpr float kMilesPerKilometre = 0.621f;
    static constexpr float kNoSpeed = CSpeedReadings::kNoSpeed; // speed of a reading without speed

    explicit CSpeedCtrl(QWidget *parent = nullptr, int number = 0);
    ~CSpeedCtrl() override;

    // Makes it a child of `parent` with the window text `windowText` and the
    // control number `number`, placed at `rect` (parent coordinates).
    bool Create(const QString &windowText, const QRect &rect, QWidget *parent, int number);

    // Drops the old pictures, then cuts cells of cellWidth x cellHeight from
    // the bitmap strip at `path`, pixels of `transparent` left out: 11 cells,
    // the digits 0-9 and the blank digit. False (and no pictures) when the
    // file does not load or no cell can be cut.
    bool LoadDigitPictures(const QString &path, int cellWidth, int cellHeight, QRgb transparent);
    // The same for the unit pictures: cell 0 km/h, cell 1 mph.
    bool LoadUnitPictures(const QString &path, int cellWidth, int cellHeight, QRgb transparent);
    bool HasDigitPictures() const { return m_digitPictures.GetImageCount() > 0; }
    bool HasUnitPictures() const { return m_unitPictures.GetImageCount() > 0; }
    QSize DigitSize() const { return {m_digitWidth, m_digitHeight}; }
    QSize UnitSize() const { return {m_unitWidth, m_unitHeight}; }

    // Plain fields; the owner repaints after changing them.
    void SetBackground(const QColor &colour) { m_background = colour; }
    QColor GetBackground() const { return m_background; }
    void SetSpacing(int pixels) { m_spacing = pixels; }
    int GetSpacing() const { return m_spacing; }
    // Cell of the unit pictures to draw (the SpeedUnit setting: 0 km/h, 1 mph).
    void SetUnitIndex(std::int32_t index) { m_unitIndex = index; }
    std::int32_t GetUnitIndex() const { return m_unitIndex; }
    // Multiplier from km/h to the shown unit: 1.0, or kMilesPerKilometre.
    void SetFactor(float factor) { m_factor = factor; }
    float GetFactor() const { return m_factor; }

    // Empties the readings; last index and repeat count become 0.
    void ClearReadings();
    // All three digits blank.
    void Blank();
    // The rules of CSpeedReadings: appends `reading` unless a reading with
    // the same time exists.
    void AddReading(const CSpeedItem &reading);
    // A pulse reading: replaces the speed of the reading of the same time
    // (which keeps its tag and time and becomes valid; -100 when the pulse
    // reading holds no speed), or is appended when there is none.
    void MergePulseReading(const CSpeedItem &pulse);
    // Appends without looking for a reading of the same time: the final
    // reading of a recording, at its duration.
    void AppendReading(const CSpeedItem &reading);
    // Replaces all readings at once (a collected data track); last index and
    // repeat count become 0.
    void SetReadings(std::vector<CSpeedItem> readings);
    const std::vector<CSpeedItem> &GetReadings() const { return m_readings.Items(); }
    int GetCount() const { return static_cast<int>(m_readings.Items().size()); }

    // Chooses the reading in force at media time ms (the last whose tag is
    // not above ms; none before the first reading), shows it or blanks the
    // digits, and repaints.
    void ShowSpeedAt(std::int32_t ms);
    // The reading index for a time: -1 without readings or before the first
    // reading's tag; else the last whose tag is not above t, the first for
    // any t below the second reading's tag.
    int ReadingAt(std::int32_t t) const;

    // Ticks (above 0; others are ignored) the same reading may stay in force.
    // The repeat count is scaled by new div old hold limit, so that a rate
    // change keeps the time already spent on the reading roughly the same.
    void SetHoldLimit(std::int32_t ticks);
    std::int32_t GetHoldLimit() const { return m_holdLimit; }

    // Picture index of each digit: hundreds, tens, units (0-9, or kBlankDigit).
    const std::array<std::uint16_t, 3> &Digits() const { return m_digits; }
    std::int32_t GetLastIndex() const { return m_lastIndex; }
    std::int32_t GetRepeatCount() const { return m_repeatCount; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool LoadPictures(controls::CTCImageList &list, int &width, int &height, const QString &path,
                      int cellWidth, int cellHeight, QRgb transparent);
    void NoteAppended();
    void ShowReading(int index);
    void SetDigits(const std::array<std::uint16_t, 3> &digits);

    CSpeedReadings m_readings;
    bool m_tagsSorted = true; // tags never decrease, so ReadingAt may bisect
    std::array<std::uint16_t, 3> m_digits{kBlankDigit, kBlankDigit, kBlankDigit};
    controls::CTCImageList m_digitPictures;
    int m_digitWidth = 0;
    int m_digitHeight = 0;
    controls::CTCImageList m_unitPictures;
    int m_unitWidth = 0;
    int m_unitHeight = 0;
    int m_spacing = 0;
    QColor m_background{0, 0, 0};
    std::int32_t m_holdLimit = kDefaultHoldLimit;
    std::int32_t m_lastIndex = 0;
    std::int32_t m_repeatCount = 0;
    std::int32_t m_unitIndex = 0;
    float m_factor = 1.0f;
};

} // namespace drivingdata
