#pragma once

#include <QString>

namespace app
{

// The rate slider runs from 1 to 21. Positions 11 to 21 are the rates 1.0 to
// 2.0 in steps of 0.1; below 11 each pair of positions is one rate from 0.5
// to 0.9, and the thumb snaps to the odd position of its pair.
inline constexpr int kRateSliderMin = 1;
inline constexpr int kRateSliderMax = 21;
inline constexpr int kRateSliderNormal = 11;
inline constexpr int kNormalRate = 10; // tenths: normal speed

struct RateChoice {
    int rate = kNormalRate;        // playback rate in tenths, 5 to 20
    int thumb = kRateSliderNormal; // slider position the thumb belongs at
    bool operator==(const RateChoice &) const = default;
};

// The rate for a slider position (positions outside the range count as the
// nearest end).
RateChoice RateForSliderPosition(int position);

// The slider position of a rate in tenths (rates outside 5 to 20 count as
// the nearest end): the inverse of RateForSliderPosition.
int SliderPositionForRate(int rateTenths);

// The rate handed to the player: tenths as a 32-bit float.
float PlayerRate(int rateTenths);

// How many position ticks the speed gauge may keep one reading: 20 ticks at
// normal speed, scaled by the rate (20 / rate, truncated). At least 1.
int HoldLimitForRate(int rateTenths);

// Label texts of the three value sliders.
QString RateText(int rateTenths);   // "%3.1f" of the rate: "0.5", "1.0", "2.0"
QString VolumeText(int volume);     // "%3d": "  0", "100"
QString BrightnessText(int offset); // "%+3d": " +0", "-255", "+40"

} // namespace app
