// The command-line front end ("quarrix --cli <tool> [options] <files or folders…>"): a thin
// layer over the job engine. It looks the tool up by its command-line name, builds the options
// from the built-in defaults (never the saved ones), collects the files, runs the job and prints
// one line per file. Exit status: 0 every file done or skipped, 1 no input file matched the tool,
// 2 at least one file failed, 64 usage error. Progress goes to standard error on one rewritten
// line; everything else to standard output.
#pragma once

#include "catalog/tool.h"
#include "catalog/tool_options.h"

#include <filesystem>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrix {

namespace Cli {

inline constexpr int exitDone = 0;
inline constexpr int exitNoInput = 1;
inline constexpr int exitFailures = 2;
inline constexpr int exitUsage = 64;

// The usage text, built once; it ends without a line break.
const std::string& usage();

// What the command line asks for.
struct Command {
    Tool tool;
    ToolOptions options;
    std::vector<std::filesystem::path> paths;  // absolute, "." and ".." resolved
};

// A command line that cannot run: the message is printed, followed by the usage text when
// `showsUsage` says so; the exit status is 64. A mistake in what an option points to (a password
// file) is one line on standard error: the usage would bury it.
struct UsageError : std::runtime_error {
    enum class Usage { Show, Omit };
    enum class Stream { Output, Error };
    UsageError(const std::string& message, Usage usage, Stream stream = Stream::Output)
        : std::runtime_error(message), showsUsage(usage), stream(stream) {}
    Usage showsUsage;
    Stream stream;
};

// Reads the arguments after "--cli". `input` serves "--password-file -". Throws UsageError.
Command parse(const std::vector<std::string>& arguments, std::istream& input);

// The whole run: parse, collect, process, print. Returns the exit status.
int run(const std::vector<std::string>& arguments);

}  // namespace Cli

}  // namespace quarrix
