// Packing a finished PDF's objects into compressed object streams. MuPDF 1.21 writes every
// dictionary (page, font, picture header) as plain text of its own with an entry in a plain
// cross-reference table; in a document of many small objects that is a good share of the file.
// qpdf gathers them into Flate-compressed object streams with a cross-reference stream (PDF 1.5).
#pragma once

#include "platform/pdf/pdf_document.h"

#include <filesystem>
#include <string>

namespace quarrix::pdf {

// Rewrites the PDF `source` into `destination` (which must not exist; it is created
// exclusively) with its objects in object streams, every stream compressed and objects nothing
// refers to left out. Pictures and other stream data are copied, not decoded again. An
// encrypted source keeps its encryption; `password` opens one that needs it. `check` is asked
// between chunks of the write.
// Throws PdfFailure: Damaged when qpdf cannot read `source` cleanly (any repair or warning
// counts: the rewrite must not change what the file shows), Failed when `destination` cannot be
// written, Stopped when `check` said so. A failed or stopped write leaves the partial file for
// the caller to remove.
void packObjects(const std::filesystem::path& source, const std::filesystem::path& destination,
                 const WriteCheck& check = {}, const std::string& password = {});

}  // namespace quarrix::pdf
