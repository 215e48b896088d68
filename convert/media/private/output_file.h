// A file this engine writes byte by byte (the MP3 path): created with its first bytes, appended
// to, forced to storage, and always closed. Write errors leave as fs::FileSystemError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace quarrix {

class OutputFile {
public:
    // Creates (or empties) the file and writes `initial` as its whole content. Throws
    // fs::FileSystemError.
    static OutputFile create(const std::filesystem::path& path, std::span<const uint8_t> initial);

    OutputFile(OutputFile&& other) noexcept : m_descriptor(other.m_descriptor) { other.m_descriptor = -1; }
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    ~OutputFile();

    void append(std::span<const uint8_t> bytes);
    void synchronize();

private:
    explicit OutputFile(int descriptor) : m_descriptor(descriptor) {}
    int m_descriptor;
};

}  // namespace quarrix
