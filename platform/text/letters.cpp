/*
 * ICU's Unicode character tables answer both tests, so the locale plays no part.
 */
#include "platform/text/letters.h"

#include <unicode/uchar.h>

namespace quarrix::text {

bool isLetter(char32_t codePoint) { return u_isalpha(static_cast<UChar32>(codePoint)); }

bool isLowercase(char32_t codePoint) { return u_islower(static_cast<UChar32>(codePoint)); }

}  // namespace quarrix::text
