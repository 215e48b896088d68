// Names inside .lottie archives: the animation id and the file names of pictures.
#include "convert/documents/lottie/lottie_ops.h"

#include "platform/text/unicode_characters.h"

#include <algorithm>

namespace quarrix::LottieOps {

namespace {

// Counted in code points, not bytes, so the name may take more than 100 bytes.
constexpr std::size_t maximumPictureNameCharacters = 100;

// The search resumes after the inserted text, so replacements are not scanned again: "..." with
// ".." turned into "_" gives "_.". `from` must not be empty.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

std::string animationID(std::string_view name) {
    std::string id;
    std::size_t position = 0;
    while (position < name.size()) {
        const std::size_t start = position;
        // Moves `position` past one character, so the original bytes from `start` can be copied
        // whole. Each refused character gives one underscore: "My file!" becomes "My_file_".
        const char32_t codePoint = text::nextCodePoint(name, position);
        if (codePoint == '-' || codePoint == '_' || text::isAlphanumeric(codePoint))
            id.append(name.substr(start, position - start));
        else
            id += '_';
    }
    // Only an empty name gets the fallback; one made of spaces becomes underscores.
    return id.empty() ? "animation" : id;
}

std::string safeFileName(std::optional<std::string_view> name, std::string_view fallback) {
    std::string result(name.value_or(""));
    replaceAll(result, "/", "_");
    replaceAll(result, ":", "_");
    replaceAll(result, "..", "_");
    // Backslashes and control characters too: archive readers (ours included) refuse such names.
    for (char& c : result)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    const auto isTrimmed = [](char c) { return c == '.' || c == ' '; };
    // When every character is trimmed, `first` ends up behind `last`, and the comparison below
    // turns that into an empty name.
    const auto first = std::find_if_not(result.begin(), result.end(), isTrimmed);
    const auto last = std::find_if_not(result.rbegin(), result.rend(), isTrimmed).base();
    result = first < last ? std::string(first, last) : std::string();
    if (result.empty()) return std::string(fallback);
    // Whole characters: never cut a multi-byte character in two.
    std::size_t position = 0;
    // Stops after 100 characters or at the end of the name, whichever comes first, so the resize
    // never lengthens it.
    for (std::size_t count = 0; count < maximumPictureNameCharacters && position < result.size(); ++count)
        text::nextCodePoint(result, position);
    result.resize(position);
    return result;
}

}  // namespace quarrix::LottieOps
