// A helper program of ours that the caller talks to while it runs: what the caller sends arrives
// on the helper's standard input, and what the helper writes to its standard output comes back;
// its standard error goes nowhere. The helper starts as run() starts one (child_process.h): the
// program and arguments straight to the kernel, a process group of its own, death with the
// thread that started it, and the address space limit asked for.
//
// Every wait, to send or to receive, has a time limit. When the helper passes it, crashes, or
// closes its end, the session kills the helper's group and is over: every later call fails at
// once, and outcome() says what ended it. Destroying the session kills the group too, whatever
// the helper is doing, so nothing outlives it. One session belongs to one thread at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "platform/process/child_process.h"

namespace quarrix::process {

class ChildSession {
public:
    struct Options {
        // How long the helper may keep the caller waiting, for each send and each receive.
        std::chrono::milliseconds waitLimit{60'000};
        // As in RunOptions.
        std::optional<std::uint64_t> addressSpaceLimit{};
        // Polled while waiting; returning true kills the helper, and the session is over as
        // KilledByStop.
        std::function<bool()> shouldStop{};
    };

    ChildSession(const std::vector<std::string>& arguments, const Options& options);
    ~ChildSession();
    ChildSession(const ChildSession&) = delete;
    ChildSession& operator=(const ChildSession&) = delete;

    // Started and not over.
    bool isOpen() const { return m_child > 0; }
    // What ended the session: NotStarted, TimedOut, Crashed, KilledByStop (shouldStop or stop()), or Exited
    // when the helper ended by itself (its status in exitStatus()). Meaningless while the session
    // is open.
    Outcome outcome() const { return m_outcome; }
    int exitStatus() const { return m_exitStatus; }

    // All of `bytes`, or false when the session is over.
    bool send(std::string_view bytes);
    // The next line, without its line feed; none when the session is over or the helper wrote
    // more than `maxLength` bytes without one (a helper gone wrong: the session ends).
    std::optional<std::string> receiveLine(std::size_t maxLength = 4096);
    // Exactly `size` bytes into `target`, or false when the session is over.
    bool receive(void* target, std::size_t size);
    // Kills the helper's group now; the session is over, as KilledByStop.
    void stop() { end(Outcome::KilledByStop); }

    // For the waits from now on, as in Options.
    void setWaitLimit(std::chrono::milliseconds waitLimit) { m_waitLimit = waitLimit; }
    void setShouldStop(std::function<bool()> shouldStop) { m_shouldStop = std::move(shouldStop); }

private:
    bool waitUntilReady(short events);
    // Up to `size` bytes, waiting for the first; 0 once the session is over.
    std::size_t receiveSome(char* target, std::size_t size);
    void endAfterClose();
    void end(Outcome outcome);

    std::chrono::milliseconds m_waitLimit;
    std::function<bool()> m_shouldStop;
    pid_t m_child = -1;
    int m_socket = -1;
    std::string m_buffer;  // received, not yet taken
    Outcome m_outcome = Outcome::NotStarted;
    int m_exitStatus = -1;
};

}  // namespace quarrix::process
