// The one error of the Unicode layer: ICU failures (a pattern that does not compile, a converter
// that cannot be opened) become this, with ICU's own name for the failure as detail.
#pragma once

#include <stdexcept>
#include <string>

namespace quarrix::text {

class UnicodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace quarrix::text
