// The listening end of the local socket (socket_call.h): a socket file in a private folder that
// takes connections without blocking, each from a process of this user only. The running copy
// watches the descriptors in its event loop.
#pragma once

#include <string>

namespace quarrix::bus {

// A socket descriptor of its own, closed when it goes.
class SocketHandle {
public:
    SocketHandle() = default;
    explicit SocketHandle(int descriptor) : m_descriptor(descriptor) {}
    ~SocketHandle();
    SocketHandle(SocketHandle&& other) noexcept : m_descriptor(other.m_descriptor) { other.m_descriptor = -1; }
    SocketHandle& operator=(SocketHandle&& other) noexcept;
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;

    bool isValid() const { return m_descriptor >= 0; }
    int get() const { return m_descriptor; }

private:
    int m_descriptor = -1;
};

class SocketListener {
public:
    // Listens on `socketFile` with room for `queue` connections not yet taken, readable and
    // writable by this user alone. A socket file already there is replaced: the caller holds the
    // lock beside it, so it is left over from a copy that ended.
    SocketListener(const std::string& socketFile, int queue);
    ~SocketListener();
    SocketListener(const SocketListener&) = delete;
    SocketListener& operator=(const SocketListener&) = delete;

    bool isListening() const { return m_socket.isValid(); }
    // Readable when connections wait.
    int descriptor() const { return m_socket.get(); }
    // The next waiting connection of a process of this user, which never blocks a read or a
    // write; connections of other users' processes are closed unheard. An invalid handle when
    // none waits.
    SocketHandle accept();
    // Stops listening and removes the socket file.
    void close();

private:
    std::string m_file;
    SocketHandle m_socket;
};

enum class ReadOutcome { Read, NothingYet, Closed };

// Appends what has arrived on a connection to `into`, without waiting for more.
ReadOutcome readAvailable(int descriptor, std::string& into);

// Sends a short answer whole; false when the other end is gone.
bool sendAnswer(int descriptor, const std::string& answer);

}  // namespace quarrix::bus
