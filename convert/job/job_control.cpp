/*
 * Guards a job's paused and cancelled flags with one mutex, and lets workers wait out a pause by
 * polling them.
 */
#include "convert/job/job_control.h"

#include <chrono>
#include <thread>

namespace quarrix {

bool JobControl::isCancelled() const {
    std::lock_guard guard(m_lock);
    return m_cancelled;
}

bool JobControl::isPaused() const {
    std::lock_guard guard(m_lock);
    return m_paused;
}

void JobControl::pause() {
    std::lock_guard guard(m_lock);
    m_paused = true;
}

void JobControl::resume() {
    std::lock_guard guard(m_lock);
    m_paused = false;
}

void JobControl::cancel() {
    std::lock_guard guard(m_lock);
    m_cancelled = true;
    m_paused = false;
}

void JobControl::waitWhilePausedBlocking() const {
    if (!isPaused()) return;
    do {
        // pause() after cancel() sets the paused flag again, so without this test a cancelled
        // worker could go on sleeping.
        if (isCancelled()) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (isPaused());
}

}  // namespace quarrix
