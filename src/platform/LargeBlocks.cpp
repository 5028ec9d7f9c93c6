#include "platform/LargeBlocks.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform
{

namespace
{

constexpr int kLargeBlockBytes = 1024 * 1024;

} // namespace

void ReturnLargeBlocksToSystem()
{
#if defined(__GLIBC__)
    // A fixed threshold also turns off the allocator's raising of it.
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
#endif
}

void ReturnFreePagesToSystem()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace platform
