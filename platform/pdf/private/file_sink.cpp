#include "platform/pdf/private/file_sink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quarrix::pdf::detail {

namespace {

void sinkWrite(fz_context* context, void* state, const void* data, size_t size) {
    auto* sink = static_cast<FileSink*>(state);
    // Nothing with a destructor is alive in this frame when fz_throw jumps out of it.
    const FileSink::Outcome outcome = sink->write(data, size);
    if (outcome == FileSink::Outcome::Stopped) fz_throw(context, FZ_ERROR_ABORT, "save stopped");
    if (outcome == FileSink::Outcome::Failed)
        fz_throw(context, FZ_ERROR_GENERIC, "cannot write: %s", strerror(sink->errorNumber()));
}

void sinkSeek(fz_context* context, void* state, int64_t offset, int whence) {
    auto* sink = static_cast<FileSink*>(state);
    if (lseek(sink->descriptor(), offset, whence) < 0) fz_throw(context, FZ_ERROR_GENERIC, "cannot seek");
}

int64_t sinkTell(fz_context* context, void* state) {
    auto* sink = static_cast<FileSink*>(state);
    const off_t position = lseek(sink->descriptor(), 0, SEEK_CUR);
    if (position < 0) fz_throw(context, FZ_ERROR_GENERIC, "cannot tell");
    return position;
}

}  // namespace

FileSink::FileSink(const std::filesystem::path& file, const WriteCheck& check) : m_check(check) {
    m_descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_descriptor < 0)
        throw PdfFailure(PdfFailure::Kind::Failed, "cannot create " + file.string() + ": " + std::strerror(errno));
}

FileSink::~FileSink() {
    if (m_descriptor >= 0) ::close(m_descriptor);
}

fz_output* FileSink::makeOutput(fz_context* context) {
    fz_output* output = nullptr;
    guarded(context, [&] {
        output = fz_new_output(context, 64 * 1024, this, sinkWrite, nullptr, nullptr);
        output->seek = sinkSeek;
        output->tell = sinkTell;
    });
    return output;
}

FileSink::Outcome FileSink::write(const void* data, size_t size) noexcept {
    try {
        if (m_check && !m_check(m_written)) return Outcome::Stopped;
    } catch (...) {
        return Outcome::Stopped;
    }
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t count = ::write(m_descriptor, bytes, size);
        if (count < 0) {
            if (errno == EINTR) continue;
            m_errorNumber = errno;
            return Outcome::Failed;
        }
        bytes += count;
        size -= static_cast<size_t>(count);
        m_written += count;
    }
    return Outcome::Written;
}

}  // namespace quarrix::pdf::detail
