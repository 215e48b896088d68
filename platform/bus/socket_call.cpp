/*
 * Delivers one message over a local stream socket and waits for a one-byte answer, all against a
 * single deadline. The socket is non-blocking, so sending and receiving are tried first and
 * waitFor() sleeps when they can't go on. The peer's user is checked between connecting and
 * sending, so a listener of another user gets no byte of the message.
 */
#include "platform/bus/socket_call.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quarrix::bus {

namespace {

using Clock = std::chrono::steady_clock;

class SocketDescriptor {
public:
    SocketDescriptor() : m_descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~SocketDescriptor() {
        if (m_descriptor >= 0) ::close(m_descriptor);
    }
    SocketDescriptor(const SocketDescriptor&) = delete;
    SocketDescriptor& operator=(const SocketDescriptor&) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// Waits for `events` until the deadline; false when it passed first.
bool waitFor(int descriptor, short events, Clock::time_point deadline) {
    for (;;) {
        // Worked out afresh on each turn, so interrupted polls don't stretch the wait. The cast
        // rounds down: with 0.9 ms left the deadline counts as passed.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd entry{descriptor, events, 0};
        // The cap keeps the value within an int; a wait of 150 s runs as polls of 60, 60 and about
        // 30 s.
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 60'000)));
        if (ready > 0) return true;  // the event, or an error or hang-up the next call reports
        if (ready < 0 && errno != EINTR) return false;
    }
}

}  // namespace

bool isPeerThisUser(int socketDescriptor) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}

SocketOutcome sendAndAwaitAnswer(const std::string& socketFile, const std::string& message,
                                 Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path is refused too, which leaves room for the closing zero byte that
    // the zeroed address supplies.
    if (socketFile.size() >= sizeof address.sun_path) return SocketOutcome::NobodyListening;
    std::memcpy(address.sun_path, socketFile.data(), socketFile.size());
    const SocketDescriptor socket;
    if (socket.get() < 0) return SocketOutcome::TryAgain;
    int connected;
    do connected = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (connected != 0 && errno == EINTR);
    if (connected != 0) {
        // A listener whose queue of new connections is full (it is busy or stopped) says EAGAIN.
        if (errno == EAGAIN || errno == EWOULDBLOCK) return SocketOutcome::TryAgain;
        return SocketOutcome::NobodyListening;
    }
    if (!isPeerThisUser(socket.get())) return SocketOutcome::NotOurs;

    // A send may take part of the message: if 60 of 100 bytes go, the next turn offers the 40 from
    // offset 60. Nothing marks the end on the stream, so the listener must tell it from the
    // content.
    for (std::size_t sent = 0; sent < message.size();) {
        // MSG_NOSIGNAL turns a vanished listener into an error return instead of a SIGPIPE, which
        // would end the process by default.
        const ssize_t count = ::send(socket.get(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!waitFor(socket.get(), POLLOUT, deadline)) return SocketOutcome::TimedOut;
        } else {
            return SocketOutcome::TryAgain;
        }
    }
    // The listener answers one byte once it has the whole message.
    for (;;) {
        char answer = 0;
        // Reading comes before waiting, so an answer that is already there counts even when the
        // deadline has just passed.
        const ssize_t count = ::recv(socket.get(), &answer, 1, 0);
        if (count == 1) return answer == '1' ? SocketOutcome::Acknowledged : SocketOutcome::TryAgain;
        if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return SocketOutcome::TryAgain;
        if (!waitFor(socket.get(), POLLIN, deadline)) return SocketOutcome::TimedOut;
    }
}

}  // namespace quarrix::bus
