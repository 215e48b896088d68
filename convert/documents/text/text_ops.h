// TextOps: the text of pictures and PDF pages, by on-device text recognition. Stateless
// operations that run synchronously on the calling worker thread; each thread recognises with
// its own engine, so workers of one job may recognise different files at the same time.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/job_control.h"
#include "platform/ocr/text_recognizer.h"

namespace quarrix::TextOps {

// The recognised lines of a picture in reading order, joined by "\n", with no line feed at the
// end; a picture without text gives "". Throws ToolError when recognition is not available or
// fails.
std::string recognize(const ocr::PixelView& picture, int dotsPerInch = 0);

// The text of a picture file. Throws ToolError::unreadable(file name) when it cannot be decoded.
std::string textFromImage(const std::filesystem::path& file);

// The number of maximal runs of characters that are not white space (Unicode white space, line
// breaks included), as the text-extraction tool reports it.
std::size_t wordCount(std::string_view utf8Text);

// The text without white space (as wordCount sees it) at either end.
std::string_view trimmedText(std::string_view utf8Text);

}  // namespace quarrix::TextOps
