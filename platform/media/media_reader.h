// What every reader shares: a status that the thread pumping it sets and another thread reads.
// A reader that stops delivering has either reached the end or failed; isFailed() tells which,
// with the system's reason when there is one worth showing. deliveredDuration() tells how far
// the media it handed out reaches, so a caller can tell a file cut short from a whole one.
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
    // Whether any block, picture or packet has been handed out.
    bool hasDelivered() const {
        std::lock_guard guard(m_lock);
        return m_hasDelivered;
    }
    // Seconds from the track's start to the end of the latest block, picture or packet handed
    // out; 0 before the first.
    double deliveredDuration() const {
        std::lock_guard guard(m_lock);
        return m_deliveredDuration;
    }

protected:
    void setFailed(std::optional<std::string> reason) {
        std::lock_guard guard(m_lock);
        m_isFailed = true;
        m_failureReason = std::move(reason);
    }
    void noteDelivered(double endTime) {
        std::lock_guard guard(m_lock);
        m_hasDelivered = true;
        if (endTime > m_deliveredDuration) m_deliveredDuration = endTime;
    }

private:
    mutable std::mutex m_lock;
    bool m_isFailed = false;
    std::optional<std::string> m_failureReason;
    bool m_hasDelivered = false;
    double m_deliveredDuration = 0;
};

}  // namespace quarrix
