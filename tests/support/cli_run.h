// Runs the real quarrix binary with "--cli" and the given arguments, for end-to-end tests:
// what it printed on standard output and its exit status. Standard error (the progress line)
// is dropped and standard input is empty.
#pragma once

#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "support/shell.h"

namespace quarrix::testing {

struct CliRun {
    std::string out;
    int status = -1;
};

// `environment` goes before the command ("NAME=value …"), for runs that need another setting.
inline CliRun runCli(const std::vector<std::string>& arguments, const std::string& environment = {}) {
    TempFolder streams;
    std::string command = environment + " " + shellQuoted(QUARRIX_BINARY) + " --cli";
    for (const auto& argument : arguments) command += " " + shellQuoted(argument);
    command += " >" + shellQuoted((streams / "out").string()) + " 2>/dev/null </dev/null";
    const int raw = std::system(command.c_str());
    return {readFile(streams / "out"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace quarrix::testing
