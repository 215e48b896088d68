#include "platform/image/private/file_bytes.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace quarrix::image {

std::optional<FileBytes> fileBytes(const std::filesystem::path& file) {
    const std::unique_ptr<std::FILE, decltype([](std::FILE* stream) { std::fclose(stream); })> stream(
        std::fopen(file.c_str(), "rb"));
    if (!stream) return std::nullopt;
    std::error_code error;
    const auto measured = std::filesystem::file_size(file, error);
    // A byte more than measured, to find the end in the first pass; a file that grew since (or is
    // not a regular file) is read on to its end.
    FreshMemory memory(error ? std::size_t{65536} : static_cast<std::size_t>(measured) + 1);
    std::size_t filled = 0;
    while (!memory.empty()) {
        filled += std::fread(memory.data() + filled, 1, memory.size() - filled, stream.get());
        if (filled < memory.size()) break;
        FreshMemory larger(memory.size() * 2);
        if (!larger.empty()) std::memcpy(larger.data(), memory.data(), filled);
        memory = std::move(larger);
    }
    if (memory.empty() || std::ferror(stream.get())) return std::nullopt;
    return FileBytes(std::move(memory), filled);
}

}  // namespace quarrix::image
