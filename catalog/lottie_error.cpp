/*
 * Builds each LottieError from its kind and a finished message, with any caller's reason in
 * parentheses, so what() needs no further formatting.
 */
#include "catalog/lottie_error.h"

namespace quarrix {

// "Couldn't" takes the plain ASCII apostrophe here.
LottieError LottieError::badDotLottie(const std::string& reason) {
    return {Kind::BadDotLottie, "Not a valid .lottie file (" + reason + ")"};
}
LottieError LottieError::archive(const std::string& reason) {
    return {Kind::Archive, "Couldn't read or write the archive (" + reason + ")"};
}
LottieError LottieError::notLottie() { return {Kind::NotLottie, "Not a Lottie animation"}; }

}  // namespace quarrix
