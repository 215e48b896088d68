/*
 * Finds the MP3 encoder library at run time and fills a table of typed function pointers from it.
 * Each candidate is opened and its symbols looked up, and the first complete one wins. A candidate
 * that fails either step is passed over, and running out of them gives an empty result instead of
 * an error.
 */
#include "convert/media/lame.h"

#include <dlfcn.h>

#include <array>
#include <system_error>

namespace quarrix {

namespace {

constexpr const char* LibraryName = "libmp3lame.so.0";

// The link names the running binary itself, so the result doesn't depend on the working directory.
std::optional<std::filesystem::path> executableFolder() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return executable.parent_path();
}

// The pointer type comes from `target` alone, so each field of Lame must be declared exactly as
// the library's function is.
template <typename Function>
bool bind(void* library, const char* symbol, Function& target) {
    void* address = dlsym(library, symbol);
    if (!address) return false;
    target = reinterpret_cast<Function>(address);
    return true;
}

std::optional<Lame> bindAll(void* library) {
    Lame lame{};
    const char* (*getVersion)() = nullptr;
    // The order of the look-ups is fixed; the first missing one rejects the library.
    const bool isComplete =
        bind(library, "get_lame_version", getVersion) && bind(library, "lame_init", lame.create) &&
        bind(library, "lame_set_in_samplerate", lame.setInSampleRate) &&
        bind(library, "lame_set_out_samplerate", lame.setOutSampleRate) &&
        bind(library, "lame_set_num_channels", lame.setChannels) && bind(library, "lame_set_mode", lame.setMode) &&
        bind(library, "lame_set_brate", lame.setBitrate) && bind(library, "lame_set_quality", lame.setQuality) &&
        bind(library, "lame_set_bWriteVbrTag", lame.setWritesVBRTag) &&
        bind(library, "lame_set_write_id3tag_automatic", lame.setWritesID3Automatically) &&
        bind(library, "lame_init_params", lame.initParams) &&
        bind(library, "lame_encode_buffer_interleaved_ieee_float", lame.encodeInterleaved) &&
        bind(library, "lame_encode_buffer_ieee_float", lame.encodeMono) &&
        bind(library, "lame_encode_flush", lame.flush) && bind(library, "lame_close", lame.close);
    // Checked before getVersion is called, which is still null if its look-up failed.
    if (!isComplete) return std::nullopt;
    const char* version = getVersion();
    lame.version = version ? version : "?";
    return lame;
}

}  // namespace

std::vector<std::filesystem::path> Lame::candidates() {
    std::vector<std::filesystem::path> paths;
    // A program at /opt/app/bin/tool gives /opt/app/lib/quarrix/libmp3lame.so.0.
    if (const auto folder = executableFolder()) paths.push_back(folder->parent_path() / "lib/quarrix" / LibraryName);
    paths.emplace_back(LibraryName);
    return paths;
}

std::optional<Lame> Lame::load(const std::vector<std::filesystem::path>& candidates) {
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (candidate.has_parent_path() && !std::filesystem::exists(candidate, error)) continue;
        // Never closed: the entry points must stay valid for the life of the process.
        void* library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        // RTLD_NOW makes a library with unresolved functions fail here rather than at a later
        // call.
        if (!library) continue;
        if (auto lame = bindAll(library)) return lame;
    }
    return std::nullopt;
}

const Lame* Lame::shared() {
    // A local static is initialised once even when threads race here, and callers all share its
    // address.
    static const std::optional<Lame> binding = load(candidates());
    return binding ? &*binding : nullptr;
}

}  // namespace quarrix
