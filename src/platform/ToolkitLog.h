#pragma once

namespace platform
{

// The web engine tells its settings (the "qt.webenginecontext" category) on
// every start; they go to the platform log (dashplay.platform), not to
// stderr. Every other message goes where it went before. Call once, after
// the program's own message handler, if any, is in place.
void RouteToolkitChatterToLog();

} // namespace platform
