#pragma once

namespace app
{

// Registers the control kinds of the driving-data views and the player
// ("speed", "map", "graph", "qorplayer") with the skin loader. Call once
// before the first skin that holds them loads; calling again changes nothing.
void RegisterDomainKinds();

} // namespace app
