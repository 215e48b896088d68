// quarrix-qpdf.so: qpdf's part of the PDF layer, opened by qpdf_loader.cpp the first time a
// document needs it.
#include "platform/pdf/pdf_object_packing.h"
#include "platform/pdf/private/page_assembly.h"

// C linkage keeps the plain name that qpdf_loader.cpp looks up as a string, and default visibility
// exports it even from a build that hides symbols.
#define QUARRIX_QPDF_ENTRY extern "C" __attribute__((visibility("default")))

QUARRIX_QPDF_ENTRY void quarrix_pdf_pack_objects(const std::filesystem::path& source,
                                                 const std::filesystem::path& destination,
                                                 const quarrix::pdf::WriteCheck& check, const std::string& password) {
    quarrix::pdf::packObjects(source, destination, check, password);
}

// Nothing checks the parameter list across the lookup, so it must match the Assemble type in the
// loader exactly, including the result handed back through assembled.
QUARRIX_QPDF_ENTRY void quarrix_pdf_assemble_pages(const std::vector<quarrix::pdf::detail::AssemblySource>& sources,
                                                   const std::vector<quarrix::pdf::detail::AssemblyPage>& pages,
                                                   bool keepsBookmarks, std::string& assembled) {
    assembled = quarrix::pdf::detail::assemblePages(sources, pages, keepsBookmarks);
}
