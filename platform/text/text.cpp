#include "platform/text/text.h"

#include <array>
#include <cstdint>

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>

namespace quarrix::text {
namespace {

icu::UnicodeString fromUtf8(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// BreakIterator::setText mutates the iterator, so each thread keeps its own.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) made.reset();
        return made;
    }();
    return iterator.get();
}

bool isContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Fallback when ICU cannot give a break iterator: at least never split a code point.
std::size_t codePointBoundaryAtOrBefore(std::string_view utf8, std::size_t position) {
    while (position > 0 && position < utf8.size() && isContinuationByte(static_cast<unsigned char>(utf8[position])))
        --position;
    return position;
}

struct NameCollators {
    std::unique_ptr<icu::Collator> primary;   // numeric, ignores case and width
    std::unique_ptr<icu::Collator> tertiary;  // numeric, sees case: the tie-breaker
};

// The user's language decides the order of letters, except under the C/POSIX locale, whose
// collation (en_US_POSIX) orders all capitals before all small letters and so can't ignore case.
icu::Locale collationLocale() {
    const icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX") return icu::Locale::getRoot();
    return locale;
}

std::unique_ptr<icu::Collator> makeCollator(UColAttributeValue strength) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(collationLocale(), status));
    if (U_FAILURE(status) || !collator) return nullptr;
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    collator->setAttribute(UCOL_STRENGTH, strength, status);
    if (U_FAILURE(status)) return nullptr;
    return collator;
}

// Built once; Collator::compare is const and may be called from several threads at once.
const NameCollators& nameCollators() {
    static const NameCollators collators{makeCollator(UCOL_SECONDARY), makeCollator(UCOL_TERTIARY)};
    return collators;
}

int sign(int value) { return (value > 0) - (value < 0); }

}  // namespace

std::string nfc(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return std::string(utf8);
    const icu::UnicodeString source = fromUtf8(utf8);
    const icu::UnicodeString normalized = normalizer->normalize(source, status);
    if (U_FAILURE(status)) return std::string(utf8);
    return toUtf8(normalized);
}

std::string foldCase(std::string_view utf8) {
    icu::UnicodeString text = fromUtf8(utf8);
    text.foldCase(U_FOLD_CASE_DEFAULT);
    return toUtf8(text);
}

std::size_t graphemeCount(std::string_view utf8, std::size_t limit) {
    icu::BreakIterator* iterator = characterIterator();
    UErrorCode status = U_ZERO_ERROR;
    UText* textHandle = iterator ? utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status)
                                 : nullptr;
    std::unique_ptr<UText, decltype(&utext_close)> text(textHandle, &utext_close);
    if (iterator && U_SUCCESS(status)) iterator->setText(text.get(), status);
    if (!iterator || U_FAILURE(status)) {
        // Without ICU's rules, count code points, one per character in most text.
        std::size_t count = 0;
        for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
        return std::min(count, limit);
    }
    std::size_t count = 0;
    for (int32_t boundary = iterator->next(); boundary != icu::BreakIterator::DONE && count < limit;
         boundary = iterator->next())
        ++count;
    icu::UnicodeString empty;
    iterator->setText(empty);
    return count;
}

std::string cutToBytes(std::string_view utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) return std::string(utf8);
    icu::BreakIterator* iterator = characterIterator();
    if (!iterator) return std::string(utf8.substr(0, codePointBoundaryAtOrBefore(utf8, maxBytes)));

    // Iterating over UTF-8 directly makes the boundaries byte offsets into `utf8`.
    UErrorCode status = U_ZERO_ERROR;
    UText* textHandle = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(textHandle);
        return std::string(utf8.substr(0, codePointBoundaryAtOrBefore(utf8, maxBytes)));
    }
    std::unique_ptr<UText, decltype(&utext_close)> text(textHandle, &utext_close);
    iterator->setText(text.get(), status);
    if (U_FAILURE(status)) return std::string(utf8.substr(0, codePointBoundaryAtOrBefore(utf8, maxBytes)));
    // Start from the code point that begins at or before the budget: ICU pins an offset inside a
    // UTF-8 sequence back to its start, so asking for "the boundary before maxBytes + 1" there
    // would lose a whole character that fits.
    const auto limit = static_cast<int32_t>(codePointBoundaryAtOrBefore(utf8, maxBytes));
    const int32_t boundary = iterator->isBoundary(limit) ? limit : iterator->preceding(limit);
    // Detach from the UText before it is closed.
    icu::UnicodeString empty;
    iterator->setText(empty);
    const std::size_t end = boundary == icu::BreakIterator::DONE ? 0 : static_cast<std::size_t>(boundary);
    return std::string(utf8.substr(0, std::min(end, maxBytes)));
}

int compareNamesNumerically(std::string_view a, std::string_view b) {
    if (a == b) return 0;
    const NameCollators& collators = nameCollators();
    UErrorCode status = U_ZERO_ERROR;
    if (collators.primary && collators.tertiary) {
        const icu::StringPiece left(a.data(), static_cast<int32_t>(a.size()));
        const icu::StringPiece right(b.data(), static_cast<int32_t>(b.size()));
        UCollationResult result = collators.primary->compareUTF8(left, right, status);
        if (U_SUCCESS(status) && result == UCOL_EQUAL) result = collators.tertiary->compareUTF8(left, right, status);
        if (U_SUCCESS(status) && result != UCOL_EQUAL) return result == UCOL_LESS ? -1 : 1;
    }
    return sign(a.compare(b));
}

std::string nameSortKey(std::string_view utf8) {
    std::string key;
    // The tertiary key orders by the secondary level first, so it alone stands for both
    // comparisons above; its closing zero byte keeps the plain bytes that follow from reaching
    // into it, and those bytes settle names the collator finds equal.
    if (const NameCollators& collators = nameCollators(); collators.primary && collators.tertiary) {
        const icu::UnicodeString text = fromUtf8(utf8);
        std::array<std::uint8_t, 256> buffer;
        const std::int32_t length =
            collators.tertiary->getSortKey(text, buffer.data(), static_cast<std::int32_t>(buffer.size()));
        if (length > static_cast<std::int32_t>(buffer.size())) {
            key.resize(static_cast<std::size_t>(length));
            collators.tertiary->getSortKey(text, reinterpret_cast<std::uint8_t*>(key.data()), length);
        } else {
            key.assign(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(std::max(length, 0)));
        }
    }
    key.append(utf8);
    return key;
}

std::size_t utf16Length(std::string_view utf8) { return static_cast<std::size_t>(fromUtf8(utf8).length()); }

}  // namespace quarrix::text
