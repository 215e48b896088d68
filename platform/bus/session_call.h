// Method calls on the user's session bus over a private connection of their own, closed again
// when the connection object goes. Used by a later start to hand its request to the running copy
// without loading Qt.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace quarrix::bus {

enum class CallOutcome {
    Answered,  // the callee returned normally
    NoOwner,   // nobody owns the name, so nothing was delivered
    NoReply,   // the time ran out, or the callee left the bus without answering
    Failed     // the callee answered with an error, or the arguments can't travel on the bus
};

struct MethodCall {
    std::string service;
    std::string objectPath;
    std::string interface;
    std::string method;
};

// A string ("s") or a list of strings ("as").
using CallArgument = std::variant<std::string, std::vector<std::string>>;

class SessionConnection {
public:
    // A new private connection, or nothing when there is no session bus to talk to.
    static std::unique_ptr<SessionConnection> open();
    ~SessionConnection();
    SessionConnection(const SessionConnection&) = delete;
    SessionConnection& operator=(const SessionConnection&) = delete;

    // Calls `call` and waits for its answer. The bus is told never to start a program for it.
    CallOutcome call(const MethodCall& call, const std::vector<CallArgument>& arguments,
                     std::chrono::milliseconds timeout);
    // Whether some connection owns `name` right now.
    bool hasOwner(const std::string& name);

private:
    struct Handle;
    explicit SessionConnection(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> m_handle;
};

}  // namespace quarrix::bus
