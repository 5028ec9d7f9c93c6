#pragma once

#include "drivingdata/tiles/TileSettings.h"

namespace drivingdata
{

// The tile settings the maps of this process use (empty until the program
// sets them: no server of its own, no cache). Setting them applies to the
// tiles asked for from then on.
const TileSettings &CurrentTileSettings();
void SetTileSettings(const TileSettings &settings);

} // namespace drivingdata
