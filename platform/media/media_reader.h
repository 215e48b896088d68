// What every reader shares: a status that the thread pumping it sets and another thread reads.
// A reader that stops delivering has either reached the end or failed; isFailed() tells which,
// with the system's reason when there is one worth showing. deliveredDuration() tells how far
// the media it handed out reaches, so a caller can tell a file cut short from a whole one;
// longestUnit() how finely that length may miss the file's own statement of it, and
// hasPassedOverDamage() whether data was skipped as damaged on the way.
#pragma once

#include <algorithm>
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
    // Seconds of the longest coded frame read so far (a sound frame, a picture, a packet): a
    // whole file's media may end that much short of the length its container states.
    double longestUnit() const {
        std::lock_guard guard(m_lock);
        return m_longestUnit;
    }
    // Seconds of decoded media the file itself asked to drop: an encoder's delay and padding
    // (MP3, Opus), which the length it states still counts.
    double trimmedDuration() const {
        std::lock_guard guard(m_lock);
        return m_trimmedDuration;
    }
    // Whether the decoder or the demuxer refused data as damaged, which was passed over as
    // players do.
    bool hasPassedOverDamage() const {
        std::lock_guard guard(m_lock);
        return m_hasPassedOverDamage;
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
    void noteUnit(double seconds) {
        std::lock_guard guard(m_lock);
        m_longestUnit = std::max(m_longestUnit, seconds);
    }
    void noteTrimmed(double seconds) {
        std::lock_guard guard(m_lock);
        m_trimmedDuration += seconds;
    }
    void noteDamage() {
        std::lock_guard guard(m_lock);
        m_hasPassedOverDamage = true;
    }

private:
    mutable std::mutex m_lock;
    bool m_isFailed = false;
    std::optional<std::string> m_failureReason;
    bool m_hasDelivered = false;
    double m_deliveredDuration = 0;
    double m_longestUnit = 0;
    double m_trimmedDuration = 0;
    bool m_hasPassedOverDamage = false;
};

}  // namespace quarrix
