#pragma once

#include <cstddef>

// Memory for the nodes and lists of XML trees. A parse makes thousands of
// small objects at once and a tree frees them all at once: each thread fills
// blocks front to back, and a block goes back to the heap as a whole when the
// last object in it is freed (from any thread). Freed space inside a block is
// not reused before that, so one long-lived object keeps its block.
class CXmlSlab
{
public:
    static void *Allocate(std::size_t size);
    // `p` from Allocate, on any thread.
    static void Free(void *p) noexcept;
};

// A standard allocator over CXmlSlab, for the lists of a node.
template <typename T> struct CXmlSlabAllocator {
    using value_type = T;

    CXmlSlabAllocator() = default;
    template <typename U> CXmlSlabAllocator(const CXmlSlabAllocator<U> &) noexcept {}

    T *allocate(std::size_t n) { return static_cast<T *>(CXmlSlab::Allocate(n * sizeof(T))); }
    void deallocate(T *p, std::size_t) noexcept { CXmlSlab::Free(p); }

    template <typename U> bool operator==(const CXmlSlabAllocator<U> &) const noexcept { return true; }
};
