// Work handed from the thread that produces it to one thread of its own, in order, so a serial
// step (collecting a frame's colours, compressing a frame) runs beside the step that feeds it
// rather than after it. What the work throws comes back to the producer at its next push or at
// finish(); the stage then takes nothing more.
#pragma once

#include "convert/media/private/block_queue.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace quarrix {

template <typename Item>
class SideStage {
public:
    // `capacity` items may wait before push() waits for the stage to catch up.
    SideStage(std::size_t capacity, std::function<void(Item&)> work)
        : m_queue(capacity), m_work(std::move(work)), m_thread([this] { run(); }) {}

    // Stops the stage without waiting for the items still queued (the producer gave up).
    ~SideStage() {
        m_queue.halt();
        if (m_thread.joinable()) m_thread.join();
    }

    SideStage(const SideStage&) = delete;
    SideStage& operator=(const SideStage&) = delete;

    void push(Item item) {
        if (!m_queue.push(std::move(item))) rethrowFailure();
    }

    // Waits until every item pushed has been worked through; throws what the work threw.
    void finish() {
        m_queue.end();
        if (m_thread.joinable()) m_thread.join();
        rethrowFailure();
    }

private:
    void run() {
        while (auto item = m_queue.pop()) {
            try {
                m_work(*item);
            } catch (...) {
                {
                    std::lock_guard guard(m_lock);
                    m_failure = std::current_exception();
                }
                m_queue.halt();
                return;
            }
        }
    }

    void rethrowFailure() {
        std::exception_ptr failure;
        {
            std::lock_guard guard(m_lock);
            failure = m_failure;
        }
        if (failure) std::rethrow_exception(failure);
    }

    BlockQueue<Item> m_queue;
    std::function<void(Item&)> m_work;
    std::mutex m_lock;
    std::exception_ptr m_failure;
    std::thread m_thread;  // last: it starts once everything it uses is built
};

}  // namespace quarrix
