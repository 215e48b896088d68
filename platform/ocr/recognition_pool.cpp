/*
 * Runs text recognition on worker threads and hands each result back through a future. submit()
 * wraps a picture in a task, queues it under State::lock and starts another thread when more tasks
 * wait than threads are idle. work() takes tasks from the front of the queue and runs them outside
 * the lock, so recognitions overlap. On destruction isClosing wakes the workers, which drain the
 * queue before they are joined.
 */
#include "platform/ocr/recognition_pool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quarrix::ocr {

struct RecognitionPool::State {
    std::mutex lock;
    std::condition_variable hasWork;
    std::deque<std::packaged_task<std::vector<RecognizedLine>()>> tasks;
    bool isClosing = false;
    std::vector<std::thread> threads;
    int width = 1;
    std::size_t idle = 0;  // threads waiting for work

    void work() {
        for (;;) {
            std::packaged_task<std::vector<RecognizedLine>()> task;
            {
                std::unique_lock guard(lock);
                ++idle;
                hasWork.wait(guard, [this] { return isClosing || !tasks.empty(); });
                --idle;
                // An empty queue here means the pool is closing; while tasks remain they still
                // run, so their futures get filled.
                if (tasks.empty()) return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            // The packaged task stores a thrown OcrFailure in its future, so a failed picture does
            // not end the thread.
            task();
        }
    }
};

RecognitionPool& RecognitionPool::shared() {
    static RecognitionPool pool;
    return pool;
}

RecognitionPool::RecognitionPool() : m_state(std::make_unique<State>()) {
    // hardware_concurrency() may return 0 when unknown; without the floor of 1 no thread would
    // ever start.
    m_state->width = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

RecognitionPool::~RecognitionPool() {
    {
        std::lock_guard guard(m_state->lock);
        m_state->isClosing = true;
    }
    m_state->hasWork.notify_all();
    for (auto& thread : m_state->threads) thread.join();
}

int RecognitionPool::width() const { return m_state->width; }

std::future<std::vector<RecognizedLine>> RecognitionPool::submit(Picture picture, int dotsPerInch) {
    std::packaged_task<std::vector<RecognizedLine>()> task(
        [picture = std::move(picture), dotsPerInch] {
            return TextRecognizer::forThisThread().recognize(picture.view(), dotsPerInch);
        });
    // The future must be taken before the task is moved into the queue.
    auto result = task.get_future();
    {
        std::lock_guard guard(m_state->lock);
        m_state->tasks.push_back(std::move(task));
        // Threads start as work arrives, so a process that never makes a document searchable
        // starts none, and a short document starts no more than it has pages.
        if (m_state->idle < m_state->tasks.size() &&
            m_state->threads.size() < static_cast<std::size_t>(m_state->width))
            m_state->threads.emplace_back([state = m_state.get()] { state->work(); });
    }
    m_state->hasWork.notify_one();
    return result;
}

}  // namespace quarrix::ocr
