#include "engine/text_layer.h"

#include <cerrno>
#include <cstdio>

#include "catalog/tool_error.h"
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

std::string withTextLayer(const std::filesystem::path& pdf, const JobControl* control, std::string message) {
    if (isStopped(control)) throw ToolError::stopped();
    try {
        addTextLayer(pdf, control);
    } catch (const ToolError& error) {
        if (error.kind() == ToolError::Kind::Stopped) throw;
        return message + " · made without searchable text (" + error.what() + ")";
    } catch (const std::exception& error) {
        return message + " · made without searchable text (" + error.what() + ")";
    }
    return message;
}

std::optional<std::string> textLayerProblem(const std::filesystem::path& pdf) {
    try {
        addTextLayer(pdf, nullptr);
    } catch (const std::exception& error) {
        return std::string("Made without searchable text: ") + error.what();
    }
    return std::nullopt;
}

}  // namespace quarrix
