/*
 * Listens on a local socket file and moves bytes for the accepted connections without ever
 * waiting. The constructor publishes the socket in m_socket once it is listening; until then, and
 * after close(), accept() returns an empty handle. Accepted descriptors are non-blocking, which
 * readAvailable() relies on to know when it has drained what has arrived.
 */
#include "platform/bus/socket_listener.h"

#include "platform/bus/socket_call.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quarrix::bus {

SocketHandle::~SocketHandle() {
    if (m_descriptor >= 0) ::close(m_descriptor);
}

// Closes the descriptor held so far, then takes over the other's and leaves -1 there, so one
// handle alone closes it. Without the self check, a self-move would close the descriptor and lose
// it.
SocketHandle& SocketHandle::operator=(SocketHandle&& other) noexcept {
    if (this != &other) {
        if (m_descriptor >= 0) ::close(m_descriptor);
        m_descriptor = other.m_descriptor;
        other.m_descriptor = -1;
    }
    return *this;
}

SocketListener::SocketListener(const std::string& socketFile, int queue) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketFile.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, socketFile.data(), socketFile.size());
    SocketHandle socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.isValid()) return;
    ::unlink(socketFile.c_str());
    if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return;
    // For this user alone. The folder is private as well, so nobody else could reach the file
    // in the moment before this (and the process-wide umask is left alone for other threads).
    if (::chmod(socketFile.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(socket.get(), queue) != 0) {
        ::unlink(socketFile.c_str());
        return;
    }
    // Set last: on the earlier returns the local handle closes the descriptor and the listener
    // stays empty.
    m_file = socketFile;
    m_socket = std::move(socket);
}

SocketListener::~SocketListener() { close(); }

SocketHandle SocketListener::accept() {
    while (m_socket.isValid()) {
        // The flags are given again because accepted sockets don't inherit them from the listening
        // one on Linux.
        SocketHandle connection(::accept4(m_socket.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!connection.isValid()) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return {};
        }
        // A connection from another user is closed as its handle leaves scope, and the loop goes
        // on to the next in the queue.
        if (isPeerThisUser(connection.get())) return connection;
    }
    return {};
}

void SocketListener::close() {
    if (!m_socket.isValid()) return;
    // Assigning an empty handle closes the descriptor and makes a second close(), such as the
    // destructor's, return early.
    m_socket = SocketHandle();
    ::unlink(m_file.c_str());
}

// Appends to `into`, so a message arriving in pieces can build up over several calls. Closed can
// come with new bytes: if 20000 arrive and the peer then closes, all 20000 are in `into`, so look
// there before dropping the connection.
ReadOutcome readAvailable(int descriptor, std::string& into) {
    bool readSome = false;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::recv(descriptor, buffer, sizeof buffer, 0);
        if (count > 0) {
            into.append(buffer, static_cast<std::size_t>(count));
            readSome = true;
        } else if (count == 0) {
            return ReadOutcome::Closed;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return readSome ? ReadOutcome::Read : ReadOutcome::NothingYet;
        } else {
            return ReadOutcome::Closed;
        }
    }
}

bool sendAnswer(int descriptor, const std::string& answer) {
    for (std::size_t sent = 0; sent < answer.size();) {
        const ssize_t count = ::send(descriptor, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (count > 0) sent += static_cast<std::size_t>(count);
        else if (count < 0 && errno == EINTR) continue;
        else return false;  // a few bytes never fill an empty socket buffer: the other end is gone
    }
    return true;
}

}  // namespace quarrix::bus
