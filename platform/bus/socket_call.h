// The session bus's stand-in when there is none: one message over a local socket, answered by a
// single byte once the listener has the whole of it. Both ends check who is on the other side
// (SO_PEERCRED): a request is only ever given to, and taken from, a process of this user.
#pragma once

#include <chrono>
#include <string>

namespace quarrix::bus {

enum class SocketOutcome {
    Acknowledged,     // the listener has the message
    NobodyListening,  // no socket file, or no process listening on it: nothing was sent
    NotOurs,          // the listener is another user's process: nothing was sent
    TryAgain,         // the listener's queue is full, or it closed without answering
    TimedOut          // no answer before the deadline
};

SocketOutcome sendAndAwaitAnswer(const std::string& socketFile, const std::string& message,
                                 std::chrono::steady_clock::time_point deadline);

// Whether the process at the other end of a connected local socket runs as this user.
bool isPeerThisUser(int socketDescriptor);

}  // namespace quarrix::bus
