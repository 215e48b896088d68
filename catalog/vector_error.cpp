/*
 * Pairs the error's kind with the message shown for it.
 */
#include "catalog/vector_error.h"

namespace quarrix {

VectorError VectorError::empty() {
    return {Kind::Empty, "Nothing to trace: the image is empty or fully transparent"};
}

}  // namespace quarrix
