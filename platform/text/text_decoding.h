// Turning the bytes of a text file into UTF-8. The detected reading accepts what a text file on
// this desktop is: UTF-8 (with or without a byte-order mark) or UTF-16/UTF-32 with a byte-order
// mark. Windows-1252 is the fallback for old files; bytes that encoding leaves undefined make it
// fail, so a binary file is not passed off as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrix::text {

std::optional<std::string> decodeDetected(std::string_view bytes);
std::optional<std::string> decodeWindows1252(std::string_view bytes);

}  // namespace quarrix::text
