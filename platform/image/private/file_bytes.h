// A whole file read into memory in one go, for the byte-level passes over pictures.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/image/private/fresh_memory.h"

namespace quarrix::image {

class FileBytes {
public:
    FileBytes(FreshMemory memory, std::size_t size) : m_memory(std::move(memory)), m_size(size) {}
    std::string_view view() const { return {m_memory.data(), m_size}; }

private:
    FreshMemory m_memory;
    std::size_t m_size;
};

// The file's bytes, in fresh memory: a photo is megabytes, and a copy in memory used before
// would have cost as many page faults as its pages. None when the file cannot be opened or read
// to the end.
std::optional<FileBytes> fileBytes(const std::filesystem::path& file);

}  // namespace quarrix::image
