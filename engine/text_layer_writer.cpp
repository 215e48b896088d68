// The searchable copy itself, apart from the messages around it (text_layer.cpp): the one part
// that needs text recognition, so the program keeps it in the recognition module and the PDF
// module borrows it (engine/modules/pdf_text_layer.cpp).
#include "engine/text_layer.h"

#include <cerrno>
#include <cstdio>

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

}  // namespace quarrix
