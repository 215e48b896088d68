/*
 * Builds the video errors: each factory pairs a Kind with a finished sentence, and the two that
 * can carry a cause pass it through withReason first.
 */
#include "catalog/video_error.h"

namespace quarrix {

namespace {
// With the reason “disk full” the sentence ends in “ (disk full)”; without one it comes back
// unchanged.
std::string withReason(std::string sentence, const std::optional<std::string>& reason) {
    if (reason) sentence += " (" + *reason + ")";
    return sentence;
}
}  // namespace

VideoError VideoError::unreadable(std::optional<std::string> reason) {
    return {Kind::Unreadable, withReason("Couldn’t read this video", reason)};
}
VideoError VideoError::encoderFailed(std::optional<std::string> reason) {
    return {Kind::EncoderFailed, withReason("Couldn’t write the compressed video", reason)};
}
VideoError VideoError::copyProtected() {
    return {Kind::Protected, "This video is copy-protected, so it can’t be compressed"};
}
VideoError VideoError::noVideo() { return {Kind::NoVideo, "There’s no video in this file"}; }

}  // namespace quarrix
