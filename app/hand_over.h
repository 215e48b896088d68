// A later start's side of the single running copy: hand the request (arguments, working folder,
// activation token) to the copy that is already running and end. Plain C++ over libdbus and the
// system's socket calls, so a second start loads no Qt at all and ends as fast as a small tool.
//
// The running copy answers as soon as it holds a request and acts on it afterwards, so an answer
// means "taken", however long the acting takes. A start that got no answer in time may ask again
// with the same request: each request carries an id, and the running copy acts once on each id.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quarrix {

inline constexpr const char* instanceServiceName = "com.velmora.Quarrix";
inline constexpr const char* instanceObjectPath = "/com/velmora/Quarrix";
inline constexpr const char* instanceInterface = "com.velmora.Quarrix";
// The bus method a later start calls: (id, arguments, working folder, activation token).
inline constexpr const char* handOnceMethod = "HandleOnce";

// How long a start waits for the running copy to take its request: long enough for a copy that
// is stopped, swapping or starting up on a busy machine, short enough that a hung one is reported.
inline constexpr std::chrono::seconds handOverPatience{30};

struct HandOverRequest {
    std::vector<std::string> arguments;  // after the program's name, as valid UTF-8
    std::string workingFolder;           // empty when the start's folder could not be read
    std::string activationToken;         // lets the running copy's window take the focus
    std::string id;                      // this start's own; the running copy drops a repeat
};

// The request of this start: its arguments, the working folder given, the launcher's token and
// a new id.
HandOverRequest handOverRequest(int argc, char** argv, const std::string& workingFolder);

// The token a launcher gives a program so that its window may take the focus, as valid UTF-8.
std::string launcherActivationToken();

enum class HandOverOutcome {
    Delivered,      // the running copy has the request
    NoRunningCopy,  // none runs (or it left before taking the request): this start may become it
    Undelivered     // one runs, or may run, but did not take the request; `problem` says why
};

struct HandOverResult {
    HandOverOutcome outcome = HandOverOutcome::Undelivered;
    std::string problem;  // a sentence for the terminal when undelivered
};

// Gives the request to the running copy, over the session bus or, without one, over the socket
// in the runtime folder, asking again (same id) until it is taken or the deadline passes.
HandOverResult handOver(const HandOverRequest& request, std::chrono::steady_clock::time_point deadline);

// The socket's message: an 8-byte big-endian length, then the request in the layout Qt's
// QDataStream reads (a string list and three strings: folder, token, id; UTF-16 big-endian).
std::string handOverFrame(const HandOverRequest& request);

// Text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string validUtf8(const std::string& text);

// Where the socket and its lock file are when there is no session bus: $XDG_RUNTIME_DIR when it
// is a private folder of this user's, otherwise $TMPDIR/runtime-$USER, created private when
// missing. A folder that is not private is not used: `problem` then says why, for the terminal.
struct RuntimeFolder {
    std::string path;
    std::string problem;  // empty when the folder may be used
};
RuntimeFolder instanceRuntimeFolder();
std::string instanceSocketFile(const std::string& runtimeFolder);
std::string instanceLockFile(const std::string& runtimeFolder);

}  // namespace quarrix
