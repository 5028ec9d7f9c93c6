#pragma once

#include <functional>

namespace platform
{

// Handles the calling thread's own events (queued calls, timers, network
// and D-Bus replies) until done() holds, sleeping while none come. For a
// job's thread, which runs no event loop of its own: work there can follow
// an asynchronous call with its signals and still return its result plainly.
// Never call it on a thread whose event loop runs (the GUI thread): that
// would handle the loop's events out of turn.
void HandleThreadEventsUntil(const std::function<bool()> &done);

} // namespace platform
