// The LAME MP3 encoder, bound by name at run time instead of linked: a system without
// libmp3lame still runs every other tool, and only MP3 output reports the encoder missing.
// The binding is all or nothing: a library lacking any of the fifteen entry points is passed
// over. One binding per process, made on first use and never retried.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrix {

struct Lame {
    using Handle = void*;  // lame_global_flags*

    std::string version;  // "?" when the library gives none
    Handle (*create)();
    int (*setInSampleRate)(Handle, int);
    int (*setOutSampleRate)(Handle, int);
    int (*setChannels)(Handle, int);
    int (*setMode)(Handle, int);
    int (*setBitrate)(Handle, int);
    int (*setQuality)(Handle, int);
    int (*setWritesVBRTag)(Handle, int);
    void (*setWritesID3Automatically)(Handle, int);
    int (*initParams)(Handle);
    int (*encodeInterleaved)(Handle, const float* samples, int frames, unsigned char* output, int capacity);
    int (*encodeMono)(Handle, const float* left, const float* right, int frames, unsigned char* output, int capacity);
    int (*flush)(Handle, unsigned char* output, int capacity);
    int (*close)(Handle);

    // The process-wide binding, or null when no candidate could be bound. Thread-safe.
    static const Lame* shared();

    // Where to look, in order: a copy installed with the program (lib/quarrix beside the
    // executable's folder), then the system's own by its soname through the loader's search.
    static std::vector<std::filesystem::path> candidates();

    // The first candidate that opens and has every entry point. A path with a folder is tried
    // only when a file is there; a bare name is left to the loader. Libraries opened along the
    // way stay loaded.
    static std::optional<Lame> load(const std::vector<std::filesystem::path>& candidates);
};

}  // namespace quarrix
