#include "catalog/media_error.h"

namespace quarrix {

// The first three messages use the plain ASCII apostrophe, the last the typographic one.
MediaError MediaError::unreadable(const std::string& what) { return {Kind::Unreadable, "Couldn't read this " + what}; }
MediaError MediaError::writeFailed(const std::string& reason) {
    return {Kind::WriteFailed, "Couldn't write the result (" + reason + ")"};
}
MediaError MediaError::notAnimated() { return {Kind::NotAnimated, "Only one frame, so there's nothing to animate"}; }
MediaError MediaError::noSound() { return {Kind::NoSound, "There’s no sound in this file"}; }

}  // namespace quarrix
