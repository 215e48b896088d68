#include "engine/progress_printer.h"

#include <cstdio>

namespace quarrix {

ProgressPrinter::ProgressPrinter(std::string toolTitle)
    : m_title(std::move(toolTitle)), m_writer([this] { writeLoop(); }) {}

ProgressPrinter::~ProgressPrinter() {
    {
        std::lock_guard guard(m_lock);
        m_isEnding = true;
    }
    m_changed.notify_all();
    m_writer.join();
}

std::string ProgressPrinter::line(const std::string& toolTitle, int finished, int total, double fraction) {
    const int percent = static_cast<int>(fraction * 100);
    return "\r" + toolTitle + ": " + std::to_string(finished) + "/" + std::to_string(total) + " (" +
           std::to_string(percent) + "%)";
}

void ProgressPrinter::report(int finished, int total, double fraction) {
    {
        std::lock_guard guard(m_lock);
        // A report with the same finished count as the last queued one only refreshes the
        // percentage: it replaces that one while it waits.
        if (!m_queue.empty() && finished == m_lastQueuedFinished && m_queue.back().finished == finished)
            m_queue.back() = {finished, total, fraction};
        else
            m_queue.push_back({finished, total, fraction});
        m_lastQueuedFinished = finished;
    }
    m_changed.notify_all();
}

void ProgressPrinter::flush() {
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [this] { return m_queue.empty() && !m_isWriting; });
}

void ProgressPrinter::writeLoop() {
    std::unique_lock guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return !m_queue.empty() || m_isEnding; });
        if (m_queue.empty()) return;
        const Report next = m_queue.front();
        m_queue.pop_front();
        m_isWriting = true;
        guard.unlock();
        // One write per line, so nothing else on standard error lands inside it.
        const std::string text = line(m_title, next.finished, next.total, next.fraction);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
        guard.lock();
        m_isWriting = false;
        m_changed.notify_all();
    }
}

}  // namespace quarrix
