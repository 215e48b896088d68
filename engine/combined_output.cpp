// The one document of merging: all PDFs merged into one. Pictures into one PDF is written by
// pictures_pdf_output.cpp, in the module that holds the image engine.
#include "engine/tool_branches.h"

#include "convert/documents/pdf/pdf_ops.h"
#include "engine/pdf_protection_note.h"

#include <algorithm>

namespace quarrix {

namespace {

// The merged inputs that were protected, by name, or nothing: the merged document is written
// without encryption. `problems` start with the names of the inputs that were left out.
std::string protectedInputs(const std::vector<std::filesystem::path>& files, const std::vector<std::string>& problems) {
    std::string names;
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        const bool isLeftOut = std::any_of(problems.begin(), problems.end(), [&](const std::string& problem) {
            return problem.compare(0, name.size() + 2, name + ": ") == 0;
        });
        if (isLeftOut || !PDFOps::isProtected(file)) continue;
        names += (names.empty() ? "“" : ", “") + name + "”";
    }
    return names;
}

}  // namespace

CombinedOutput writeMergedPdf(const CombinedOutputJob& job) {
    const std::vector<std::string> problems = PDFOps::merge(job.files, job.output, job.tick, job.control);
    CombinedOutput result;
    if (problems.empty()) {
        result.message = std::to_string(job.files.size()) + " PDFs merged";
    } else {
        result.message = "Skipped: ";
        for (size_t index = 0; index < problems.size(); ++index)
            result.message += (index ? "; " : "") + problems[index];
        result.hasSkippedInputs = true;
    }
    if (const std::string names = protectedInputs(job.files, problems); !names.empty())
        result.message += " · " + protectionDroppedFrom(names);
    return result;
}

}  // namespace quarrix
