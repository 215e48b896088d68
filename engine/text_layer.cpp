#include "engine/text_layer.h"

#include <cerrno>
#include <cstdio>

#include "catalog/tool_error.h"
#include "convert/documents/pdf/make_searchable.h"
#include "convert/job/output_planner.h"
#include "convert/job/staging.h"
#include "platform/fs/file_system.h"

namespace quarrix {

void addTextLayer(const std::filesystem::path& pdf, const JobControl* control) {
    const Staging::Folder staging(pdf);
    const auto copy = staging.path() / pdf.filename();
    PDFOps::makeSearchable(pdf, copy, control, {});
    // Replacing is the point here: the PDF is this job's own output, written a moment ago.
    if (std::rename(copy.c_str(), pdf.c_str()) != 0)
        throw fs::FileSystemError(errno, "Couldn’t replace the PDF with its searchable copy", pdf);
    // The copy is a new item under the same name: clean-up must know it as this job's.
    OutputPlanner::notePlaced(pdf);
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
