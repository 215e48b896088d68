// Unicode text handling the rest of the program needs without knowing ICU: normal forms, case
// folding, cutting UTF-8 to a byte budget without splitting a user-perceived character, and the
// file manager's "natural" order of names ("Scan 2" before "Scan 10"). All functions take and
// give UTF-8, are safe to call from any thread, and never throw on malformed input: invalid byte
// sequences are treated as U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarrix::text {

// Canonical composition (NFC): "e" + U+0301 becomes "é". File names arrive in either form.
std::string nfc(std::string_view utf8);

// Full Unicode case folding, for comparisons that ignore letter case ("Straße" → "strasse").
std::string foldCase(std::string_view utf8);

// The longest prefix of `utf8` that is at most `maxBytes` long and ends on a grapheme-cluster
// boundary, so no accent, emoji sequence or Hangul syllable is cut in half. Text that already
// fits is returned whole.
std::string cutToBytes(std::string_view utf8, std::size_t maxBytes);

// Orders names the way the file manager lists them: digit runs compare by numeric value, letter
// case and character width are ignored, accents are not. Names that differ only in ignored ways
// still get a fixed order (case, then bytes), so the result is 0 only for identical strings.
// Returns a negative number, zero or a positive number like strcmp.
int compareNamesNumerically(std::string_view a, std::string_view b);
// A byte string whose plain comparison orders names exactly as compareNamesNumerically does. A
// long list sorts faster by keys made once per name than by a collation per comparison.
std::string nameSortKey(std::string_view utf8);

// Number of user-perceived characters (grapheme clusters), counting no further than `limit`:
// "é" written as e + U+0301 is one, as is a flag emoji.
std::size_t graphemeCount(std::string_view utf8, std::size_t limit = SIZE_MAX);

// Number of UTF-16 code units of the text, for offsets exchanged with UTF-16 based formats.
std::size_t utf16Length(std::string_view utf8);

}  // namespace quarrix::text
