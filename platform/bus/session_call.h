// A single method call on the user's session bus, made on a private connection that is closed
// again before returning. Used by a later start to hand its request to the running copy.
#pragma once

#include <string>
#include <vector>

namespace quarrix::bus {

enum class CallOutcome {
    Answered,    // the callee returned normally
    NoBus,       // no session bus to talk to
    NotAnswered  // nobody owns the name, the callee failed, or the time ran out
};

struct MethodCall {
    std::string service;
    std::string objectPath;
    std::string interface;
    std::string method;
};

// Calls `call` with the arguments (as, s, s). The bus is told never to start a program for it.
CallOutcome callWithStrings(const MethodCall& call, const std::vector<std::string>& list, const std::string& first,
                            const std::string& second, int timeoutMilliseconds);

}  // namespace quarrix::bus
