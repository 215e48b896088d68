// Which kind of input a file is, told from its name alone, and whether a tool takes it. The file
// is never opened: this runs for every file of a dropped folder, on any thread, and in the file
// manager's process while it builds a menu.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "catalog/tool.h"

namespace quarrix {

// The eleven lower-case extensions of text documents the Markdown tool reads.
const std::set<std::string>& documentExtensions();

// The detected kind of a file: json and lottie files are Lottie (whatever they hold), the document
// extensions are documents, and everything else goes by the file type of its extension. A file
// without an extension, or with one no type is known for, has no kind. Never ImageOrPDF or
// DocumentOrPDF.
std::optional<InputKind> fileKind(const std::filesystem::path& file);

// Whether a tool that accepts `wanted` takes a file detected as `actual`: image tools take GIFs
// too, the text-recognition tool takes images, GIFs and PDFs, the Markdown tool documents and
// PDFs, every other kind takes only itself, and a file of no kind is taken by nothing.
bool accepts(InputKind wanted, std::optional<InputKind> actual);

}  // namespace quarrix
