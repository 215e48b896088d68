/*
 * Counts words as runs of code points that are not white space, and trims text with the same
 * private helpers.
 */
#include "convert/documents/text/private/white_space.h"
#include "convert/documents/text/text_ops.h"

namespace quarrix::TextOps {

std::size_t wordCount(std::string_view utf8Text) {
    std::size_t count = 0;
    bool isInWord = false;
    for (std::size_t index = 0; index < utf8Text.size();) {
        const bool isSpace = detail::isWhiteSpace(detail::nextCodePoint(utf8Text, index));
        // Counts at a word's first code point, so "a  b" gives 2.
        if (!isSpace && !isInWord) ++count;
        isInWord = !isSpace;
    }
    return count;
}

std::string_view trimmedText(std::string_view utf8Text) { return detail::trimmed(utf8Text); }

}  // namespace quarrix::TextOps
