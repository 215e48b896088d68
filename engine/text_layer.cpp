#include "engine/text_layer.h"

#include <cerrno>
#include <cstdio>

#include "convert/documents/pdf/make_searchable.h"
#include "platform/fs/file_system.h"

namespace quarrix {

namespace {

struct FolderRemover {
    std::filesystem::path folder;
    ~FolderRemover() { fs::removeQuietly(folder); }
};

}  // namespace

void addTextLayer(const std::filesystem::path& pdf, const JobControl* control) {
    const FolderRemover staging{fs::makeStagingFolder(pdf.parent_path())};
    const auto copy = staging.folder / pdf.filename();
    PDFOps::makeSearchable(pdf, copy, control, {});
    // Replacing is the point here: the PDF is this job's own output, written a moment ago.
    if (std::rename(copy.c_str(), pdf.c_str()) != 0)
        throw fs::FileSystemError(errno, "Couldn’t replace the PDF with its searchable copy", pdf);
}

}  // namespace quarrix
