#pragma once

#include <QString>
#include <QtGlobal>

namespace app
{

// "hh:mm:ss" of a number of whole seconds, each field at least two digits:
// 3661 gives "01:01:01", 360000 gives "100:00:00". Divisions truncate toward
// zero, so a negative count gives negative fields.
QString TimeText(qint32 seconds);

// Whole seconds of a media time in milliseconds, as the labels count them.
qint32 WholeSeconds(qint64 ms);

} // namespace app
