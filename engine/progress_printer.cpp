#include "engine/progress_printer.h"

#include <charconv>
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
    // Written once per finished file: numbers go straight into the line, with no temporaries.
    char numbers[48];
    char* at = numbers;
    at = std::to_chars(at, numbers + sizeof numbers, finished).ptr;
    *at++ = '/';
    at = std::to_chars(at, numbers + sizeof numbers, total).ptr;
    *at++ = ' ';
    *at++ = '(';
    at = std::to_chars(at, numbers + sizeof numbers, percent).ptr;
    *at++ = '%';
    *at++ = ')';
    std::string text;
    text.reserve(toolTitle.size() + 3 + static_cast<std::size_t>(at - numbers));
    text += '\r';
    text += toolTitle;
    text += ": ";
    text.append(numbers, at);
    return text;
}

void ProgressPrinter::report(int finished, int total, double fraction) {
    {
        std::lock_guard guard(m_lock);
        if (m_queue.empty() && !m_isWriting) {
            // Nothing is waiting and nobody is writing: the line goes out from here, which spares
            // a hand-over to the writing thread per report (a pass over thousands of files that
            // have nothing to do reports far faster than threads wake each other). Only this
            // report's thread waits on the terminal; others queue behind it meanwhile.
            m_isWriting = true;
            m_lastQueuedFinished = finished;
        } else {
            // A report with the same finished count as the last queued one only refreshes the
            // percentage: it replaces that one while it waits.
            if (!m_queue.empty() && finished == m_lastQueuedFinished && m_queue.back().finished == finished)
                m_queue.back() = {finished, total, fraction};
            else
                m_queue.push_back({finished, total, fraction});
            m_lastQueuedFinished = finished;
            m_changed.notify_all();
            return;
        }
    }
    write({finished, total, fraction});
    bool handOver = false;
    {
        std::lock_guard guard(m_lock);
        m_isWriting = false;
        handOver = !m_queue.empty() || m_flushWaiters;
    }
    // Reports queued while this one was written go to the writing thread, and a flush waiting
    // for the terminal learns it is done.
    if (handOver) m_changed.notify_all();
}

void ProgressPrinter::write(const Report& report) const {
    // One write per line, so nothing else on standard error lands inside it.
    const std::string text = line(m_title, report.finished, report.total, report.fraction);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void ProgressPrinter::flush() {
    std::unique_lock guard(m_lock);
    ++m_flushWaiters;
    m_changed.wait(guard, [this] { return m_queue.empty() && !m_isWriting; });
    --m_flushWaiters;
}

void ProgressPrinter::writeLoop() {
    std::unique_lock guard(m_lock);
    for (;;) {
        m_changed.wait(guard, [this] { return (!m_queue.empty() && !m_isWriting) || m_isEnding; });
        if (m_isEnding) m_changed.wait(guard, [this] { return !m_isWriting; });
        if (m_queue.empty()) return;
        const Report next = m_queue.front();
        m_queue.pop_front();
        m_isWriting = true;
        guard.unlock();
        write(next);
        guard.lock();
        m_isWriting = false;
        m_changed.notify_all();
    }
}

}  // namespace quarrix
