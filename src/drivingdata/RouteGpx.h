#pragma once

#include "drivingdata/CGps.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <span>

namespace drivingdata
{

// The speed (km/h) to give a fix; the fix's own or one merged in from elsewhere.
using FixSpeed = std::function<double(const drivingdata::CGps &)>;

// The fixes as one GPX 1.1 track (a point each: position in decimal degrees
// and the fix's UTC time), named name. With speedOf, each point also carries
// its speed (m/s) and course in Garmin's TrackPointExtension, which GPX
// readers such as GPXSee understand.
QByteArray RouteGpx(std::span<const drivingdata::CGps> fixes, const QString &name,
                    const FixSpeed &speedOf = {});

} // namespace drivingdata
