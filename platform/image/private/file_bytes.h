// A whole file read into memory in one go, for the byte-level passes over pictures.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quarrix::image {

// The file's bytes; none when it cannot be opened or read to the end.
inline std::optional<std::string> fileBytes(const std::filesystem::path& file) {
    const std::unique_ptr<std::FILE, decltype([](std::FILE* stream) { std::fclose(stream); })> stream(
        std::fopen(file.c_str(), "rb"));
    if (!stream) return std::nullopt;
    std::string bytes;
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (!error) bytes.resize(static_cast<std::size_t>(size));
    std::size_t filled = std::fread(bytes.data(), 1, bytes.size(), stream.get());
    bytes.resize(filled);
    // A file that grew since it was measured (or is not a regular file) is read on to its end.
    char buffer[65536];
    while (std::size_t read = std::fread(buffer, 1, sizeof buffer, stream.get())) bytes.append(buffer, read);
    if (std::ferror(stream.get())) return std::nullopt;
    return bytes;
}

}  // namespace quarrix::image
