#pragma once

namespace platform
{

// A video picture is several megabytes, and a recording's pipelines hold
// dozens of them. Left to the allocator's own judgement, the pictures and
// decoder buffers of a closed recording stay in its heaps (the threshold
// above which blocks go straight to and from the system grows with every
// large block freed), and a player that moves through a card's recordings
// grows by tens of megabytes with each. Both calls do nothing where the
// allocator has no such settings.

// Hands every block of a megabyte or more straight to and back from the
// system. Idempotent.
void ReturnLargeBlocksToSystem();

// Gives the free pages of every heap back to the system; for the moment
// after a large piece of work has released what it held.
void ReturnFreePagesToSystem();

} // namespace platform
