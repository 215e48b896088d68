/*
 * Owns one POSIX descriptor from create() until destruction and writes to it without buffering, in
 * the order of the calls. A failed open, write or fsync throws with its errno.
 */
#include "convert/media/private/output_file.h"

#include "platform/fs/file_system.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quarrix {

OutputFile OutputFile::create(const std::filesystem::path& path, std::span<const uint8_t> initial) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) throw fs::FileSystemError(errno, "couldn't create " + path.string(), path);
    // Takes ownership before the first write, so the descriptor is closed if append throws.
    OutputFile file(path, descriptor);
    file.append(initial);
    return file;
}

OutputFile::~OutputFile() {
    // A moved-from object holds -1 and closes nothing.
    if (m_descriptor >= 0) ::close(m_descriptor);  // an error on close has nothing left to lose
}

void OutputFile::append(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(m_descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            throw fs::FileSystemError(errno, "couldn't write the MP3 file", m_path);
        }
        // A write may be partial: if 5000 of 8640 bytes went out, the next round sends the
        // remaining 3640.
        bytes = bytes.subspan(size_t(written));
    }
}

void OutputFile::synchronize() {
    if (::fsync(m_descriptor) != 0) throw fs::FileSystemError(errno, "couldn't save the MP3 file", m_path);
}

}  // namespace quarrix
