// What every reader shares: a status that the thread pumping it sets and another thread reads.
// A reader that stops delivering has either reached the end or failed; isFailed() tells which,
// with the library's reason when it gave one.
#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace quarrix {

class MediaReader {
public:
    virtual ~MediaReader() = default;

    bool isFailed() const {
        std::lock_guard guard(m_lock);
        return m_isFailed;
    }
    std::optional<std::string> failureReason() const {
        std::lock_guard guard(m_lock);
        return m_failureReason;
    }

protected:
    void setFailed(std::optional<std::string> reason) {
        std::lock_guard guard(m_lock);
        m_isFailed = true;
        m_failureReason = std::move(reason);
    }

private:
    mutable std::mutex m_lock;
    bool m_isFailed = false;
    std::optional<std::string> m_failureReason;
};

}  // namespace quarrix
