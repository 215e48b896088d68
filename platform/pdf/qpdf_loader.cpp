// qpdf's part of the PDF layer as a tool module reaches it: through quarrix-qpdf.so, opened the
// first time a document is packed or its pages put together, so a job that needs neither never
// loads libqpdf. Listed among a module's own sources, ahead of the archive that holds the same
// two functions linked in.
#include "platform/modules/module_library.h"
#include "platform/pdf/pdf_object_packing.h"
#include "platform/pdf/private/page_assembly.h"

namespace quarrix::pdf {

namespace {

// The entry `name` of quarrix-qpdf.so; a module that cannot be loaded fails the PDF work that
// needed it, as any other failure to write would.
template <class Function>
Function* qpdfEntry(const char* name) {
    try {
        return modules::entry<Function>("qpdf", name);
    } catch (const modules::ModuleError& error) {
        throw PdfFailure(PdfFailure::Kind::Failed, error.what());
    }
}

}  // namespace

void packObjects(const std::filesystem::path& source, const std::filesystem::path& destination,
                 const WriteCheck& check, const std::string& password) {
    using Pack = void(const std::filesystem::path&, const std::filesystem::path&, const WriteCheck&,
                      const std::string&);
    static Pack* const pack = qpdfEntry<Pack>("quarrix_pdf_pack_objects");
    pack(source, destination, check, password);
}

namespace detail {

std::string assemblePages(const std::vector<AssemblySource>& sources, const std::vector<AssemblyPage>& pages,
                          bool keepsBookmarks) {
    using Assemble = void(const std::vector<AssemblySource>&, const std::vector<AssemblyPage>&, bool, std::string&);
    static Assemble* const assemble = qpdfEntry<Assemble>("quarrix_pdf_assemble_pages");
    std::string assembled;
    assemble(sources, pages, keepsBookmarks, assembled);
    return assembled;
}

}  // namespace detail

}  // namespace quarrix::pdf
