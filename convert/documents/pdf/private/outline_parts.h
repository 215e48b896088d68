// Outlines of documents made from other documents' pages: a merged file lists each input's
// outline under an entry named for that input, and each part of a split keeps the entries that
// lead into it.
#pragma once

#include "platform/pdf/pdf_document.h"

#include <string>
#include <vector>

namespace quarrix::PDFOps::detail {

// One entry titled `title`, leading to `firstPage`, with `outline` (whose pages count from the
// input's first page) below it, every page moved on by `firstPage`.
pdf::OutlineEntry entryForInput(const std::string& title, int firstPage, std::vector<pdf::OutlineEntry> outline);

// The entries of `outline` that lead into pages first…last, their pages counted from `first`.
// An entry leading elsewhere is left out and its kept descendants take its place.
std::vector<pdf::OutlineEntry> outlineOfPart(const std::vector<pdf::OutlineEntry>& outline, int first, int last);

}  // namespace quarrix::PDFOps::detail
