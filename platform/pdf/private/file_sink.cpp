// The file itself: created exclusively, written with the check asked between chunks. Nothing
// here touches MuPDF, so qpdf's writer (pdf_object_packing.cpp) uses it too.
#include "platform/pdf/private/file_sink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quarrix::pdf::detail {

FileSink::FileSink(const std::filesystem::path& file, const WriteCheck& check) : m_check(check) {
    m_descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_descriptor < 0)
        throw PdfFailure(PdfFailure::Kind::Failed, "cannot create " + file.string() + ": " + std::strerror(errno));
}

FileSink::~FileSink() {
    if (m_descriptor >= 0) ::close(m_descriptor);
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
