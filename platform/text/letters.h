// Letter tests on single code points, by Unicode's general categories.
#pragma once

namespace quarrix::text {

bool isLetter(char32_t codePoint);
bool isLowercase(char32_t codePoint);

}  // namespace quarrix::text
