// The program's operator new and delete: while some part of the program asks for it
// (memory::LargeBlocksInHugePages), a block of a huge page (2 MiB) or more gets a mapping of its
// own advised for huge pages (platform/memory); everything else comes from malloc as before.
// Libraries that allocate with new use these too; the reason is the segmentation model, whose
// file protobuf parses into some 350 MB of strings, one fresh page fault per 4 KiB otherwise, on
// one core while the user waits. Defined in the executable, so every library's new binds here.
// Sanitizer builds keep the sanitizer's own.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/memory/huge_page_mapping.h"

namespace {

// The lengths of the live mapped blocks, by address. Only blocks on a huge-page boundary are
// looked up here; a malloc block rarely starts on one, and then it is simply not found.
class MappedBlocks {
public:
    static MappedBlocks& shared() {
        static auto* blocks = new MappedBlocks;  // never destroyed: deletes may come after exit starts
        return *blocks;
    }

    void add(void* start, std::size_t bytes) {
        std::lock_guard lock(m_mutex);
        m_lengths.emplace(start, bytes);
    }

    // The length `start` was mapped with, forgotten; 0 when it is not a mapped block.
    std::size_t take(void* start) {
        std::lock_guard lock(m_mutex);
        const auto found = m_lengths.find(start);
        if (found == m_lengths.end()) return 0;
        const std::size_t bytes = found->second;
        m_lengths.erase(found);
        return bytes;
    }

private:
    std::mutex m_mutex;
    std::unordered_map<void*, std::size_t> m_lengths;  // its nodes are small: they come from malloc
};

void* allocate(std::size_t bytes) {
    if (bytes >= quarrix::memory::hugePageSize && quarrix::memory::LargeBlocksInHugePages::areWanted()) {
        if (void* block = quarrix::memory::mapHugePages(bytes)) {
            MappedBlocks::shared().add(block, bytes);
            return block;
        }
    }
    for (;;) {
        if (void* block = std::malloc(bytes ? bytes : 1)) return block;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void release(void* block) noexcept {
    if (!block) return;
    if (reinterpret_cast<std::uintptr_t>(block) % quarrix::memory::hugePageSize == 0) {
        if (const std::size_t bytes = MappedBlocks::shared().take(block)) {
            quarrix::memory::unmapHugePages(block, bytes);
            return;
        }
    }
    std::free(block);
}

}  // namespace

void* operator new(std::size_t bytes) { return allocate(bytes); }
void* operator new[](std::size_t bytes) { return allocate(bytes); }
void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }

#endif
