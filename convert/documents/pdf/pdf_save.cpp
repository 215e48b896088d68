// Re-saving one PDF: the shared open-change-write path and the three tools built on it.
#include "convert/documents/pdf/pdf_ops.h"

#include "catalog/tool_error.h"
#include "convert/job/staging.h"
#include "platform/pdf/pdf_object_packing.h"

#include <algorithm>
#include <system_error>

namespace quarrix::PDFOps {

namespace {

// Repacks the written `file` into object streams and keeps the result only when it is smaller.
// The packed copy is made beside it (inside the caller's staging folder) and renamed over it.
// Returns false when the control stopped it; any other failure keeps MuPDF's file as it is.
bool packWhenSmaller(const stdfs::path& file, const pdf::WriteCheck& check, const std::string& password) {
    stdfs::path packed = file;
    packed += ".packed";
    try {
        pdf::packObjects(file, packed, check, password);
    } catch (const pdf::PdfFailure& failure) {
        std::error_code ignored;
        stdfs::remove(packed, ignored);
        return failure.kind() != pdf::PdfFailure::Kind::Stopped;
    }
    std::error_code error;
    const auto before = stdfs::file_size(file, error);
    const auto after = error ? 0 : stdfs::file_size(packed, error);
    if (!error && after < before) stdfs::rename(packed, file, error);
    if (error || after >= before) stdfs::remove(packed, error);
    return true;
}

}  // namespace

bool write(pdf::Document& document, const stdfs::path& destination, const WriteOptions& options,
           const JobControl* control, const ProgressCallback& progress, std::int64_t expectedBytes,
           const std::string& sourceName) {
    pdf::SaveOptions settings;
    switch (options.kind) {
    case WriteOptions::Kind::Plain: break;
    case WriteOptions::Kind::Compress: settings.isCompact = true; break;
    case WriteOptions::Kind::Protect:
        settings.encryption = pdf::Encryption::Aes256;
        settings.password = options.password;
        break;
    }
    // Checked between chunks of the save itself, so a stop ends the write at once and a pause
    // holds it, on this thread, with no writer left running behind the job's back.
    const pdf::WriteCheck check = [&](std::int64_t bytesWritten) {
        waitWhilePaused(control);
        if (isStopped(control)) return false;
        if (progress && expectedBytes > 0)
            progress(std::min(0.99, static_cast<double>(bytesWritten) / static_cast<double>(expectedBytes)));
        return true;
    };
    try {
        document.save(destination, settings, check);
    } catch (const pdf::PdfFailure& failure) {
        if (failure.kind() == pdf::PdfFailure::Kind::Stopped) return false;
        if (failure.kind() == pdf::PdfFailure::Kind::Damaged && !sourceName.empty())
            throw ToolError::unreadable(sourceName);
        throw ToolError::writeFailed(destination.filename().string(), failure.reason());
    }
    // MuPDF 1.21 cannot write object streams; qpdf packs the small objects afterwards.
    if (options.kind == WriteOptions::Kind::Compress || options.packsObjects) {
        const pdf::WriteCheck holdOrStop = [&](std::int64_t) {
            waitWhilePaused(control);
            return !isStopped(control);
        };
        return packWhenSmaller(destination, holdOrStop,
                               options.kind == WriteOptions::Kind::Protect ? options.password : std::string());
    }
    return true;
}

void save(const stdfs::path& source, const stdfs::path& destination, const WriteOptions& options,
          const JobControl* control, const ProgressCallback& progress,
          const std::function<void(pdf::Document&)>& transform) {
    pdf::Document document = openDocument(source);
    WriteOptions settings = options;
    settings.packsObjects = settings.packsObjects || document.hasObjectStreams();
    if (transform) transform(document);
    std::error_code error;
    const auto sourceBytes = stdfs::file_size(source, error);
    const bool isWritten = Staging::write(destination, [&](const stdfs::path& staged) {
        return write(document, staged, settings, control, progress, error ? 0 : static_cast<std::int64_t>(sourceBytes),
                     source.filename().string());
    });
    if (!isWritten) throw ToolError::stopped();
}

void compress(const stdfs::path& source, const stdfs::path& destination, const JobControl* control,
              const ProgressCallback& progress, int threads) {
    // Reworking the pictures is the first half of the work, writing the second.
    const ProgressCallback writeProgress = [&](double fraction) {
        if (progress) progress(0.5 + fraction / 2);
    };
    save(source, destination, {WriteOptions::Kind::Compress, {}}, control, writeProgress,
         [&](pdf::Document& document) {
             const pdf::StepCheck step = [&](double fraction) {
                 waitWhilePaused(control);
                 if (isStopped(control)) return false;
                 if (progress) progress(fraction / 2);
                 return true;
             };
             try {
                 pdf::PictureRework policy;
                 policy.threads = threads;
                 document.reworkPictures(policy, step);
             } catch (const pdf::PdfFailure& failure) {
                 if (failure.kind() == pdf::PdfFailure::Kind::Stopped) throw ToolError::stopped();
                 throw ToolError::unreadable(source.filename().string());
             }
         });
}

void rotate(const stdfs::path& source, const stdfs::path& destination, int degrees) {
    save(source, destination, {}, nullptr, {}, [&](pdf::Document& document) {
        try {
            const int count = document.pageCount();
            for (int index = 0; index < count; ++index)
                document.setRotation(index, document.rotation(index) + degrees);
        } catch (const pdf::PdfFailure&) {
            throw ToolError::unreadable(source.filename().string());
        }
    });
}

void protect(const stdfs::path& source, const stdfs::path& destination, const std::string& password) {
    save(source, destination, {WriteOptions::Kind::Protect, password}, nullptr, {});
}

}  // namespace quarrix::PDFOps
