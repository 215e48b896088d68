// A bounded hand-over between a track's reading thread and its writing thread: the reader waits
// while the queue is full, the writer while it is empty. Either side can be released for good by
// halt(), after which push refuses and pop hands out nothing, so neither thread can be left
// waiting on the other once the pump ends.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace quarrix {

template <typename Block>
class BlockQueue {
public:
    explicit BlockQueue(std::size_t capacity) : m_capacity(capacity > 0 ? capacity : 1) {}

    // Waits for room; false once halted (the block is dropped).
    bool push(Block block) {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return m_isHalted || m_blocks.size() < m_capacity; });
        if (m_isHalted) return false;
        m_blocks.push_back(std::move(block));
        m_changed.notify_all();
        return true;
    }

    // The source has nothing more: pop drains what is queued, then hands out nothing.
    void end() {
        std::lock_guard guard(m_lock);
        m_isEnded = true;
        m_changed.notify_all();
    }

    void halt() {
        std::lock_guard guard(m_lock);
        m_isHalted = true;
        m_blocks.clear();
        m_changed.notify_all();
    }

    // Waits for the next block; nothing at the end or once halted.
    std::optional<Block> pop() {
        std::unique_lock guard(m_lock);
        m_changed.wait(guard, [&] { return m_isHalted || m_isEnded || !m_blocks.empty(); });
        if (m_isHalted || m_blocks.empty()) return std::nullopt;
        Block block = std::move(m_blocks.front());
        m_blocks.pop_front();
        m_changed.notify_all();
        return block;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Block> m_blocks;
    std::size_t m_capacity;
    bool m_isEnded = false;
    bool m_isHalted = false;
};

}  // namespace quarrix
