/*
 * Splits seconds into clock fields, and cuts milliseconds to seconds within the 32-bit range.
 */
#include "app/TimeText.h"

#include <limits>

namespace app
{

QString TimeText(qint32 seconds)
{
    const qint32 hours = seconds / 3600;
    const qint32 minutes = seconds / 60 - hours * 60;
    return QString::asprintf("%02d:%02d:%02d", hours, minutes, seconds % 60);
}

qint32 WholeSeconds(qint64 ms)
{
    // Cut toward zero: 1999 gives 1, and -999 gives 0.
    const qint64 seconds = ms / 1000;
    return qint32(qBound(qint64(std::numeric_limits<qint32>::min()), seconds,
                         qint64(std::numeric_limits<qint32>::max())));
}

} // namespace app
