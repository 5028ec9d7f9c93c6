/*
 * Converts between slider positions and playback rates kept in tenths, derives the player's float
 * and the gauge's hold limit from a rate, and formats the slider labels.
 */
#include "app/PlaybackRate.h"

#include <QtGlobal>

namespace app
{

RateChoice RateForSliderPosition(int position)
{
    const int p = qBound(kRateSliderMin, position, kRateSliderMax);
    if (p >= kRateSliderNormal)
        return {p - 1, p};
    // Integer division joins the pair: positions 3 and 4 both give 6, and the thumb goes to 3.
    const int rate = (p - 1) / 2 + 5;
    return {rate, (rate - 5) * 2 + 1};
}

int SliderPositionForRate(int rateTenths)
{
    const int rate = qBound(5, rateTenths, 20);
    return rate >= kNormalRate ? rate + 1 : (rate - 5) * 2 + 1;
}

float PlayerRate(int rateTenths)
{
    return float(rateTenths) / 10.0f;
}

int HoldLimitForRate(int rateTenths)
{
    const float rate = PlayerRate(rateTenths);
    // Zero or a negative rate would break the division below, so it gets the count of normal
    // speed.
    if (!(rate > 0.0f))
        return 20;
    // In double precision: 20 / 0.8f is just below 25 and must stay 24.
    const double ticks = 20.0 / double(rate);
    return ticks < 1.0 ? 1 : int(ticks);
}

QString RateText(int rateTenths)
{
    return QString::asprintf("%3.1f", double(PlayerRate(rateTenths)));
}

QString VolumeText(int volume)
{
    return QString::asprintf("%3d", volume);
}

QString BrightnessText(int offset)
{
    return QString::asprintf("%+3d", offset);
}

} // namespace app
