/*
 * Reserves address space with mmap, cuts it to whole huge pages, and counts the holders that ask
 * for such mappings. unmapHugePages has no record to consult and works the length out again from
 * bytes, so it must get the value mapHugePages got.
 */
#include "platform/memory/huge_page_mapping.h"

#include <atomic>
#include <cstdint>

#include <sys/mman.h>

namespace quarrix::memory {

void* mapHugePages(std::size_t bytes) {
    const std::size_t length = hugePageRounded(bytes);
    // Reserved one huge page longer, then trimmed to the boundary inside it.
    const std::size_t reserved = length + hugePageSize;
    void* start = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    // For 3 MiB asked, length is 4 MiB and reserved is 6 MiB. If mmap returns address 5 MiB,
    // aligned is 6 MiB, and the two munmap calls cut 1 MiB before it and 1 MiB from 10 MiB on.
    const std::uintptr_t aligned = (address + hugePageSize - 1) & ~(std::uintptr_t{hugePageSize} - 1);
    const std::uintptr_t end = address + reserved;
    if (aligned > address) munmap(start, aligned - address);
    if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void unmapHugePages(void* start, std::size_t bytes) {
    if (start) munmap(start, hugePageRounded(bytes));
}

namespace {

std::atomic<int> largeBlockDemand{0};

}  // namespace

LargeBlocksInHugePages::LargeBlocksInHugePages() { largeBlockDemand.fetch_add(1, std::memory_order_relaxed); }

LargeBlocksInHugePages::~LargeBlocksInHugePages() { largeBlockDemand.fetch_sub(1, std::memory_order_relaxed); }

bool LargeBlocksInHugePages::areWanted() { return largeBlockDemand.load(std::memory_order_relaxed) > 0; }

}  // namespace quarrix::memory
