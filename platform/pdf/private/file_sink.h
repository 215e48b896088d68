// An fz_output that writes to a file created exclusively (never over an existing one) and asks
// a WriteCheck between chunks, so a save can be held while paused and aborted on a stop without
// another thread. The check's "stop" and write errors surface as MuPDF errors inside the save and
// as PdfFailure after it.
#pragma once

#include "platform/pdf/pdf_document.h"
#include "platform/pdf/private/mupdf.h"

#include <filesystem>

namespace quarrix::pdf::detail {

class FileSink {
public:
    FileSink(const std::filesystem::path& file, const WriteCheck& check);
    ~FileSink();
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // A new fz_output over this sink (the caller drops it before the sink goes).
    fz_output* makeOutput(fz_context* context);

    // Called from MuPDF through the output's callbacks.
    enum class Outcome { Written, Stopped, Failed };
    Outcome write(const void* data, size_t size) noexcept;
    int descriptor() const { return m_descriptor; }
    int errorNumber() const { return m_errorNumber; }

private:
    int m_descriptor = -1;
    std::int64_t m_written = 0;
    int m_errorNumber = 0;
    const WriteCheck& m_check;
};

using OutputHandle = std::unique_ptr<fz_output, DropWith<fz_drop_output>>;
using DeviceHandle = std::unique_ptr<fz_device, DropWith<fz_drop_device>>;

}  // namespace quarrix::pdf::detail
