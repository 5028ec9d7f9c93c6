// Registers the control kinds of the views and the player once, before main.
#include "app/kinds/DomainControlKinds.h"

namespace
{

const bool g_registered = (app::RegisterDomainKinds(), true);

} // namespace
