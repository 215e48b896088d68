// Parts of the program that live in shared modules of their own, so that a start pays only for
// the libraries the work in hand needs: a command-line run of the Markdown tool never loads the
// video codecs, and a second desktop start that only hands its request over never loads the
// widgets. A module is found beside the program (the folder of /proc/self/exe, so the build tree
// and an installed copy both work), or in ../lib/quarrix from there. Modules stay loaded until
// the process ends.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarrix::modules {

// A module that could not be loaded, or lacks its entry point. what() names the file and says
// why, for a log or a terminal; the caller chooses what the user reads.
class ModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the program keeps its own files, modules and helper programs: beside the executable
// first (the build tree), then the folder an installed copy keeps its libraries in.
std::vector<std::filesystem::path> programFolders();

// The address of `entry` in the module quarrix-<name>.so, loading the module the first time.
// Safe to call from several threads. Throws ModuleError.
void* entryPoint(const std::string& name, const char* entry);

// The function `entry` of module quarrix-<name>.so, typed by the caller.
template <class Function>
Function* entry(const std::string& name, const char* entryName) {
    return reinterpret_cast<Function*>(entryPoint(name, entryName));
}

}  // namespace quarrix::modules
