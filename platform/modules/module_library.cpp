/*
 * Finds, loads and keeps the shared modules, and looks up functions in them. entryPoint holds one
 * mutex through both the search and the loading, so two threads asking for the same module load it
 * once; the handles stay in its map and are not closed.
 */
#include "platform/modules/module_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

namespace quarrix::modules {

namespace {

namespace stdfs = std::filesystem;

void* open(const std::string& name) {
    const std::string fileName = "quarrix-" + name + ".so";
    std::string problems;
    for (const stdfs::path& folder : programFolders()) {
        const stdfs::path candidate = folder / fileName;
        std::error_code error;
        if (!stdfs::exists(candidate, error)) continue;
        // Local: each module keeps its own copies of what it links statically, so two modules
        // never trade symbols; what they share lives in the core library both depend on.
        if (void* handle = dlopen(candidate.c_str(), RTLD_LAZY | RTLD_LOCAL)) return handle;
        const char* reason = dlerror();
        problems += "; " + candidate.string() + ": " + (reason ? reason : "cannot be loaded");
    }
    // Empty means that no folder held the file; otherwise each copy found failed to load, and the
    // reasons are reported.
    if (problems.empty()) throw ModuleError(fileName + " was not found beside the program");
    // Drops the "; " put before the first reason.
    throw ModuleError(problems.substr(2));
}

}  // namespace

std::vector<stdfs::path> programFolders() {
    std::error_code error;
    const stdfs::path program = stdfs::read_symlink("/proc/self/exe", error);
    if (error || !program.has_parent_path()) return {};
    const stdfs::path folder = program.parent_path();
    // /opt/q/bin/quarrix gives /opt/q/bin and /opt/q/lib/quarrix.
    return {folder, folder.parent_path() / "lib" / "quarrix"};
}

void* entryPoint(const std::string& name, const char* entry) {
    static std::mutex mutex;
    static std::map<std::string, void*> loaded;
    std::lock_guard lock(mutex);
    auto found = loaded.find(name);
    // open runs before anything is inserted, so a failed load leaves no entry and the next call
    // tries again.
    if (found == loaded.end()) found = loaded.emplace(name, open(name)).first;
    dlerror();
    void* address = dlsym(found->second, entry);
    if (!address) throw ModuleError("quarrix-" + name + ".so has no entry point " + entry);
    return address;
}

}  // namespace quarrix::modules
