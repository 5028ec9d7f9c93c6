#pragma once

#include <QString>

namespace exporting
{

// The rear-camera file that the recorder wrote beside a front file, by its
// naming ("YYYYMMDD_HHMMSS_KF.MP4" pairs with "..._KR.MP4", the channel at
// character 17): the path when that file exists as a regular file, else
// empty. A name of another form pairs with nothing.
QString RecorderRearFileOf(const QString &frontPath);

} // namespace exporting
