#include "platform/process/child_session.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/process/private/child_start.h"

namespace quarrix::process {

namespace {

using Clock = std::chrono::steady_clock;

// Received in pieces of this size: a picture's pixels come through in a few dozen calls.
constexpr std::size_t receiveChunk = 256 * 1024;
// How often a stop, and the helper's end, are looked for while it works: soon enough to feel
// immediate.
constexpr std::chrono::milliseconds checkInterval{50};

}  // namespace

ChildSession::ChildSession(const std::vector<std::string>& arguments, const Options& options)
    : m_waitLimit(options.waitLimit), m_shouldStop(options.shouldStop) {
    // A socket rather than two pipes: one descriptor serves as the helper's input and output,
    // and MSG_NOSIGNAL keeps a helper that died from raising SIGPIPE in this process.
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    m_child = detail::startChild(arguments, {.conversation = ends[1], .addressSpaceLimit = options.addressSpaceLimit});
    ::close(ends[1]);
    if (m_child < 0) {
        ::close(ends[0]);
        m_child = -1;
        return;
    }
    m_socket = ends[0];
}

ChildSession::~ChildSession() {
    if (m_child > 0) detail::reapGroup(m_child);
    if (m_socket >= 0) ::close(m_socket);
}

void ChildSession::end(Outcome outcome) {
    if (m_child <= 0) return;
    detail::reapGroup(m_child);
    m_child = -1;
    m_outcome = outcome;
}

// The helper closed its end: it has ended, or is about to (a crash closes the descriptors before
// the process can be waited for). One that lingers past the wait limit is killed.
void ChildSession::endAfterClose() {
    if (m_child <= 0) return;
    const auto deadline = Clock::now() + m_waitLimit;
    auto pause = std::chrono::milliseconds(1);
    while (!detail::hasEnded(m_child)) {
        if (Clock::now() >= deadline) return end(Outcome::TimedOut);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    const auto status = detail::reapGroup(m_child);
    m_child = -1;
    if (status && WIFEXITED(*status)) {
        m_outcome = Outcome::Exited;
        m_exitStatus = WEXITSTATUS(*status);
    } else {
        m_outcome = Outcome::Crashed;
    }
}

bool ChildSession::waitUntilReady(short events) {
    const auto deadline = Clock::now() + m_waitLimit;
    while (m_child > 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            end(Outcome::TimedOut);
            return false;
        }
        if (m_shouldStop && m_shouldStop()) {
            end(Outcome::KilledByStop);
            return false;
        }
        pollfd entry{m_socket, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min(left, checkInterval).count()));
        if (ready > 0) return true;  // readable, writable, or closed: the call that follows tells
        if (ready < 0 && errno != EINTR) {
            end(Outcome::Crashed);
            return false;
        }
        // A process the helper started may hold its end open after the helper died: the helper's
        // own end is what counts. What it wrote before it ended is read first.
        if (ready == 0 && detail::hasEnded(m_child)) {
            entry.revents = 0;
            if (::poll(&entry, 1, 0) > 0) return true;
            endAfterClose();
            return false;
        }
    }
    return false;
}

bool ChildSession::send(std::string_view bytes) {
    while (!bytes.empty()) {
        if (m_child <= 0) return false;
        const ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitUntilReady(POLLOUT)) return false;
        } else if (errno != EINTR) {
            endAfterClose();
            return false;
        }
    }
    return m_child > 0;
}

std::size_t ChildSession::receiveSome(char* target, std::size_t size) {
    while (m_child > 0) {
        const ssize_t got = ::recv(m_socket, target, size, MSG_DONTWAIT);
        if (got > 0) return static_cast<std::size_t>(got);
        if (got == 0) {
            endAfterClose();
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            waitUntilReady(POLLIN);
        } else if (errno != EINTR) {
            endAfterClose();
        }
    }
    return 0;
}

std::optional<std::string> ChildSession::receiveLine(std::size_t maxLength) {
    std::size_t searched = 0;
    while (true) {
        const auto feed = m_buffer.find('\n', searched);
        if (feed != std::string::npos && feed <= maxLength) {
            std::string line = m_buffer.substr(0, feed);
            m_buffer.erase(0, feed + 1);
            return line;
        }
        if (feed != std::string::npos || m_buffer.size() > maxLength) {
            end(Outcome::Crashed);
            return std::nullopt;
        }
        searched = m_buffer.size();
        char chunk[4096];
        const std::size_t got = receiveSome(chunk, sizeof chunk);
        if (got == 0) return std::nullopt;
        m_buffer.append(chunk, got);
    }
}

bool ChildSession::receive(void* target, std::size_t size) {
    if (size == 0) return isOpen();
    auto* bytes = static_cast<char*>(target);
    const std::size_t buffered = std::min(size, m_buffer.size());
    std::memcpy(bytes, m_buffer.data(), buffered);
    m_buffer.erase(0, buffered);
    std::size_t done = buffered;
    // Straight into the target from here: a picture's pixels are not copied twice.
    while (done < size) {
        const std::size_t got = receiveSome(bytes + done, std::min(size - done, receiveChunk));
        if (got == 0) return false;
        done += got;
    }
    return true;
}

}  // namespace quarrix::process
