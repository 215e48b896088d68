// Large working memory taken straight from the system for one picture's pass and given back
// after it.
//
// Fresh memory costs a page fault (and a page to zero) for every 4 KB first touched; over the
// tens of megabytes a photo needs, that costs more than the work done in it. These mappings ask
// for 2 MB pages, which need 512 times fewer faults; where the system has none, they work as
// ordinary ones.
#pragma once

#include <cstddef>
#include <string_view>

namespace quarrix::image {

class FreshMemory {
public:
    FreshMemory() = default;
    // `bytes` of zero-filled memory; empty() when the system has none to give.
    explicit FreshMemory(std::size_t bytes);
    FreshMemory(FreshMemory&& other) noexcept;
    FreshMemory& operator=(FreshMemory&& other) noexcept;
    ~FreshMemory();

    char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_data == nullptr; }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_mappedBytes = 0;
};

}  // namespace quarrix::image
