#include "skin/xml/CXmlSlab.h"

#include <atomic>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define DASHPLAY_SLAB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DASHPLAY_SLAB_ASAN 1
#endif
#endif

#if defined(DASHPLAY_SLAB_ASAN)
#include <sanitizer/asan_interface.h>
// Space of a block that holds no live object stays poisoned, so AddressSanitizer
// still reports a use of an object after it was freed.
#define SLAB_POISON(p, size) ASAN_POISON_MEMORY_REGION(p, size)
#define SLAB_UNPOISON(p, size) ASAN_UNPOISON_MEMORY_REGION(p, size)
#else
#define SLAB_POISON(p, size) ((void)(p), (void)(size))
#define SLAB_UNPOISON(p, size) ((void)(p), (void)(size))
#endif

namespace
{

constexpr std::size_t kBlockSize = 64 * 1024;
// Each allocation is preceded by the address of its block (nullptr: a large
// allocation of its own) and its size; 16 bytes keep the alignment of
// operator new.
struct Block;
struct Prefix {
    Block *block;
    std::size_t size; // bytes after the prefix
};
constexpr std::size_t kPrefix = 16;
static_assert(sizeof(Prefix) <= kPrefix);
constexpr std::size_t kLargest = kBlockSize / 8; // larger requests go to the heap directly

// Counts the objects of a block that are still alive. While a thread fills
// the block, the count starts at kOpen and allocations are not counted; when
// the thread leaves the block it subtracts kOpen less what it allocated. So
// the count reaches 0 exactly once: when the block is left and empty.
struct Block {
    static constexpr long kOpen = 1L << 40;
    std::atomic<long> live{kOpen};
};
constexpr std::size_t kHeader = (sizeof(Block) + kPrefix - 1) / kPrefix * kPrefix;

void Release(Block *block, long count) noexcept
{
    if (block->live.fetch_sub(count, std::memory_order_acq_rel) == count) {
        SLAB_UNPOISON(block, kBlockSize);
        block->~Block();
        ::operator delete(block);
    }
}

// The block this thread fills.
struct Current {
    Block *block = nullptr;
    char *next = nullptr;
    char *end = nullptr;
    long allocated = 0;
    bool ended = false; // the thread is exiting: allocate from the heap

    ~Current()
    {
        Leave();
        ended = true;
    }
    void Leave() noexcept
    {
        if (block)
            Release(block, Block::kOpen - allocated);
        block = nullptr;
    }
};
thread_local Current t_current;

std::size_t RoundUp(std::size_t size)
{
    return (size + kPrefix - 1) / kPrefix * kPrefix;
}

} // namespace

void *CXmlSlab::Allocate(std::size_t size)
{
    Current &current = t_current;
    const std::size_t need = kPrefix + RoundUp(size);
    if (size > kLargest || current.ended) {
        char *raw = static_cast<char *>(::operator new(kPrefix + size));
        *reinterpret_cast<Prefix *>(raw) = Prefix{nullptr, size};
        return raw + kPrefix;
    }
    if (!current.block || std::size_t(current.end - current.next) < need) {
        current.Leave();
        char *raw = static_cast<char *>(::operator new(kBlockSize));
        current.block = new (raw) Block;
        current.next = raw + kHeader;
        current.end = raw + kBlockSize;
        current.allocated = 0;
        SLAB_POISON(current.next, kBlockSize - kHeader);
    }
    char *raw = current.next;
    current.next += need;
    ++current.allocated;
    SLAB_UNPOISON(raw, kPrefix + size);
    *reinterpret_cast<Prefix *>(raw) = Prefix{current.block, size};
    return raw + kPrefix;
}

void CXmlSlab::Free(void *p) noexcept
{
    if (!p)
        return;
    char *raw = static_cast<char *>(p) - kPrefix;
    const Prefix prefix = *reinterpret_cast<const Prefix *>(raw);
    if (!prefix.block) {
        ::operator delete(raw);
        return;
    }
    SLAB_POISON(raw, kPrefix + prefix.size);
    Release(prefix.block, 1);
}
