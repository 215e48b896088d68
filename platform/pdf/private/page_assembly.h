// Pages of one or more PDFs, given as bytes in memory, put together into a new PDF in memory,
// each page with its annotations and form fields: qpdf carries what MuPDF's page copy leaves
// behind. A field whose name is already taken by another source's is renamed; fields whose
// widgets are all on pages left out are dropped. Nothing touches the disk.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quarrix::pdf::detail {

struct AssemblySource {
    const unsigned char* data = nullptr;
    size_t size = 0;
};

struct AssemblyPage {
    size_t source = 0;
    int index = 0;
    int rotation = 0;
};

// The first source is the opened document: the copy keeps its information dictionary, its PDF
// version and every catalog entry it does not make itself (metadata, language, viewer settings,
// layers, attached files and other name trees, actions, tagging, output intents, ...), and with
// `keepsBookmarks` its bookmarks. What leads to pages left out goes with them: an opening action,
// article beads, the tagging's parent tree entries. Page labels follow their pages, renumbered
// for the new order. Throws PdfFailure Damaged when a
// source cannot be read, Failed when the result cannot be made.
std::string assemblePages(const std::vector<AssemblySource>& sources, const std::vector<AssemblyPage>& pages,
                          bool keepsBookmarks);

}  // namespace quarrix::pdf::detail
