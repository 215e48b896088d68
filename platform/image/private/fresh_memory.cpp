#include "platform/image/private/fresh_memory.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include <sys/mman.h>

namespace quarrix::image {

namespace {

constexpr std::size_t smallPage = 4096;
constexpr std::size_t largePage = std::size_t{2} << 20;

}  // namespace

FreshMemory::FreshMemory(std::size_t bytes) {
    const std::size_t rounded = (std::max<std::size_t>(bytes, 1) + smallPage - 1) / smallPage * smallPage;
    // Mapped a large page longer than asked, so that it can start on a large page's boundary.
    const std::size_t padded = rounded + largePage;
    void* mapping = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return;
    auto* const start = static_cast<char*>(mapping);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t head = ((address + largePage - 1) & ~std::uintptr_t{largePage - 1}) - address;
    // The unaligned head and the tail past the memory go back at once.
    if (head > 0) munmap(start, head);
    if (padded - head > rounded) munmap(start + head + rounded, padded - head - rounded);
    m_data = start + head;
    m_size = bytes;
    m_mappedBytes = rounded;
    // Only advice: without large pages the memory is simply made of small ones.
    madvise(m_data, m_mappedBytes, MADV_HUGEPAGE);
}

FreshMemory::FreshMemory(FreshMemory&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_mappedBytes(std::exchange(other.m_mappedBytes, 0)) {}

FreshMemory& FreshMemory::operator=(FreshMemory&& other) noexcept {
    if (this != &other) {
        FreshMemory gone(std::move(*this));
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mappedBytes = std::exchange(other.m_mappedBytes, 0);
    }
    return *this;
}

FreshMemory::~FreshMemory() {
    if (m_data) munmap(m_data, m_mappedBytes);
}

}  // namespace quarrix::image
