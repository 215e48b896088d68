// Memory for large blocks in mappings of their own, advised for transparent huge pages. Filling
// fresh memory costs a page fault per 4 KiB page; a block of hundreds of megabytes (a network's
// weights) takes a hundred thousand of them, which on a virtual machine can cost more than the
// work done in the memory. In a huge-page mapping the same memory comes in 2 MiB at a time.
#pragma once

#include <cstddef>

namespace quarrix::memory {

inline constexpr std::size_t hugePageSize = std::size_t{2} << 20;

// `bytes` rounded up to whole huge pages: the length of the mapping that holds them.
inline constexpr std::size_t hugePageRounded(std::size_t bytes) {
    return (bytes + hugePageSize - 1) / hugePageSize * hugePageSize;
}

// A zero-filled mapping of hugePageRounded(bytes) bytes starting on a huge-page boundary, so
// every page of it can be a huge one; null when the system refuses. Huge pages are only advice:
// where they are switched off or none are free, the mapping works with ordinary pages.
void* mapHugePages(std::size_t bytes);
// Gives back a mapping made by mapHugePages for the same `bytes`.
void unmapHugePages(void* start, std::size_t bytes);

// While one of these lives, the program's operator new puts blocks of a huge page or more into
// mappings of their own (app/large_blocks.cpp). Only a short, allocation-heavy stretch asks for
// it (parsing a network's weights): elsewhere malloc's reuse of freed memory beats a fresh,
// zero-filled mapping for every large vector. Counted in the core library, so the program and
// every module see the same count.
class LargeBlocksInHugePages {
public:
    LargeBlocksInHugePages();
    ~LargeBlocksInHugePages();
    LargeBlocksInHugePages(const LargeBlocksInHugePages&) = delete;
    LargeBlocksInHugePages& operator=(const LargeBlocksInHugePages&) = delete;

    static bool areWanted();
};

}  // namespace quarrix::memory
