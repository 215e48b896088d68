// Shell helpers for tests that make fixtures and check outputs with command-line tools
// (ffmpeg, qpdf, pdftotext, vips): quoting and capturing a command's output.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace quarrix::testing {

// `text` in single quotes, safe as one shell word whatever it holds.
inline std::string shellQuoted(const std::string& text) {
    std::string quotedText = "'";
    for (char c : text) quotedText += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quotedText + "'";
}

inline std::string quoted(const std::filesystem::path& path) { return shellQuoted(path.string()); }

// Runs a shell command and returns its standard output.
inline std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = ::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
        ::pclose(pipe);
    }
    return output;
}

}  // namespace quarrix::testing
