// A later start's side of the single running copy: hand the request (arguments, working folder,
// activation token) to the copy that is already running and end. Plain C++ over libdbus and the
// system's socket calls, so a second start loads no Qt at all and ends as fast as a small tool.
#pragma once

#include <string>
#include <vector>

namespace quarrix {

struct HandOverRequest {
    std::vector<std::string> arguments;  // after the program's name, as valid UTF-8
    std::string workingFolder;
    std::string activationToken;  // lets the running copy's window take the focus
};

// The request of this start: its arguments, its working folder and the launcher's token.
HandOverRequest handOverRequest(int argc, char** argv);

// The token a launcher gives a program so that its window may take the focus, as valid UTF-8.
std::string launcherActivationToken();

// Gives the request to the running copy, over the session bus or, without one, over the socket
// in the runtime folder. True when a running copy took it; waits a few seconds at most.
bool handOver(const HandOverRequest& request);

// The socket's message: an 8-byte big-endian length, then the request in the layout Qt's
// QDataStream reads (a string list and two strings, UTF-16 big-endian).
std::string handOverFrame(const HandOverRequest& request);

// Text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string validUtf8(const std::string& text);

// Where the socket and its lock file are when there is no session bus.
std::string instanceRuntimeFolder();
std::string instanceSocketFile();
std::string instanceLockFile();

}  // namespace quarrix
