// PDF pages as Markdown: a page has only placed lines, so headings come from the lines' font
// sizes against the page's body size, list items from bullets at a line's start, and paragraphs
// from runs of lines ended by a wide vertical gap or a short line. A page without a usable text
// layer is drawn and recognised, then read as plain text.
#pragma once

#include "convert/documents/markdown/markdown_blocks.h"
#include "convert/documents/markdown/styled_text.h"
#include "convert/job/job_control.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quarrix::MarkdownOps {

struct PdfLine {
    StyledText text;  // the line alone, untrimmed
    // On the page, y growing downwards; all zero when the page cannot say where the line is.
    double x = 0, y = 0, width = 0, height = 0;
};

// The blocks of one page's lines, in reading order.
std::vector<Block> pdfBlocks(const std::vector<PdfLine>& lines);

// Throws ToolError: unreadable, lockedPDF, stopped.
std::string fromPDF(const std::filesystem::path& file, const JobControl* control, const ProgressCallback& progress);

}  // namespace quarrix::MarkdownOps
