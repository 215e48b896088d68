// A file this engine writes byte by byte (the MP3 path): created with its first bytes, appended
// to, forced to storage, and always closed. Write errors leave as fs::FileSystemError naming the
// file, so the failure reads as the other tools' do ("Couldn’t save “song.mp3” (No space left on
// device).").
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

    OutputFile(OutputFile&& other) noexcept : m_path(std::move(other.m_path)), m_descriptor(other.m_descriptor) {
        other.m_descriptor = -1;
    }
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    ~OutputFile();

    void append(std::span<const uint8_t> bytes);
    void synchronize();

private:
    OutputFile(std::filesystem::path path, int descriptor) : m_path(std::move(path)), m_descriptor(descriptor) {}
    std::filesystem::path m_path;
    int m_descriptor;
};

}  // namespace quarrix
