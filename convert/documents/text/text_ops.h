// TextOps: the text of pictures and PDF pages, by on-device text recognition. Stateless
// operations that run synchronously on the calling worker thread; each thread recognises with
// its own engine, so workers of one job may recognise different files at the same time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "convert/job/job_control.h"
#include "platform/ocr/text_recognizer.h"

namespace quarrix::TextOps {

// The recognised lines of a picture in reading order, joined by "\n", with no line feed at the
// end; a picture without text gives "". Throws ToolError when recognition is not available or
// fails.
std::string recognize(const ocr::PixelView& picture, int dotsPerInch = 0);

// The text of a picture file. Throws ToolError::unreadable(file name) when it cannot be decoded.
std::string textFromImage(const std::filesystem::path& file);

// The text of every page of a PDF. A page whose own text layer, trimmed, holds 20 characters or
// more gives that text; any other page is rendered at 200 dpi and recognised (keeping its short
// layer when nothing is recognised). With more than one page, each page's text is headed
// "--- Page N ---" and pages are separated by a blank line; one page gives its text alone, no
// pages give "". Waits while the job is paused and throws ToolError::stopped between pages when
// it is stopped; reports page index ÷ page count before each page. Throws ToolError::unreadable
// or lockedPDF for a file it cannot open.
std::string textFromPDF(const std::filesystem::path& file, const JobControl* control,
                        const ProgressCallback& progress);

// The number of maximal runs of characters that are not white space (Unicode white space, line
// breaks included), as the text-extraction tool reports it.
std::size_t wordCount(std::string_view utf8Text);

// The text without white space (as wordCount sees it) at either end.
std::string_view trimmedText(std::string_view utf8Text);

}  // namespace quarrix::TextOps
