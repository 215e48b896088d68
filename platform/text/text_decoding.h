// Turning the bytes of a text file into UTF-8. The detected reading accepts what a text file on
// this desktop is: UTF-8 (with or without a byte-order mark) or UTF-16/UTF-32 with a byte-order
// mark. Windows-1252 is the fallback for old files; ICU's table for it maps all 256 bytes (the
// five unassigned ones to the matching C1 controls), so in practice that fallback always succeeds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrix::text {

std::optional<std::string> decodeDetected(std::string_view bytes);
std::optional<std::string> decodeWindows1252(std::string_view bytes);

// The bytes read in the character set a web page names by `label` ("koi8-r", "Shift_JIS",
// "euc-kr"…, any letter case), as browsers read it: labels of Latin-1 and ASCII mean
// Windows-1252, "euc-kr" Windows-949, "gb2312" GB18030, and labels of UTF-16 mean UTF-8 (a page
// that says so in its text is not really UTF-16). Byte sequences the set does not define become
// U+FFFD. None when no converter knows the label.
std::optional<std::string> decodeCharset(std::string_view bytes, std::string_view label);

}  // namespace quarrix::text
