// The pause and stop switches of one running job, shared by the front end (which writes them)
// and any number of worker threads (which poll them between units of work). Every access is one
// short locked step; nothing sleeps or calls out while holding the lock.
#pragma once

#include <functional>
#include <mutex>

namespace quarrix {

class JobControl {
public:
    bool isCancelled() const;
    void pause();
    void resume();
    // Stops the job for good: sets cancelled and clears paused in one step, so no reader sees
    // a job that is both stopped and paused.
    void cancel();
    // Returns once the job is not paused or has been cancelled, sleeping the calling thread in
    // 200 ms steps. A control that is not paused costs one locked read.
    void waitWhilePausedBlocking() const;

private:
    bool isPaused() const;
    mutable std::mutex m_lock;
    bool m_paused = false;
    bool m_cancelled = false;
};

// Engines take an optional control: a null pointer behaves as never paused, never stopped.
inline bool isStopped(const JobControl* control) { return control && control->isCancelled(); }
inline void waitWhilePaused(const JobControl* control) {
    if (control) control->waitWhilePausedBlocking();
}

// A fraction from 0 to 1 of one file's work.
using ProgressCallback = std::function<void(double fraction)>;

// A Boolean behind a lock, shared by two threads of one conversion.
class Flag {
public:
    bool value() const {
        std::lock_guard guard(m_lock);
        return m_flag;
    }
    void setValue(bool value) {
        std::lock_guard guard(m_lock);
        m_flag = value;
    }

private:
    mutable std::mutex m_lock;
    bool m_flag = false;
};

}  // namespace quarrix
