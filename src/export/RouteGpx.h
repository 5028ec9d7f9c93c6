#pragma once

#include "drivingdata/CGps.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace exporting
{

// The fixes as one GPX 1.1 track (a point each: position in decimal degrees
// and the fix's UTC time), named name.
QByteArray RouteGpx(const std::vector<drivingdata::CGps> &fixes, const QString &name);

} // namespace exporting
