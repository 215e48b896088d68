#include "catalog/lottie_error.h"
#include "catalog/media_error.h"
#include "catalog/tool_error.h"
#include "catalog/video_error.h"

#include <gtest/gtest.h>

namespace quarrix {

TEST(ErrorMessages, AreTheFixedTextsByteForByte) {
    struct Case {
        const char* name;
        std::string message;
        const char* expected;
    };
    const Case cases[] = {
        {"unreadable", ToolError::unreadable("a.png").what(), "Couldn\u2019t read \u201ca.png\u201d."},
        {"writeFailed", ToolError::writeFailed("photo.png").what(), "Couldn\u2019t save \u201cphoto.png\u201d."},
        {"writeFailed with the system's reason", ToolError::writeFailed("photo.png", "No space left on device").what(),
         "Couldn\u2019t save \u201cphoto.png\u201d (No space left on device)."},
        {"tooLargeToConvert", ToolError::tooLargeToConvert("a.docx", 70).what(),
         "Couldn\u2019t read \u201ca.docx\u201d (too large to convert safely: 70 MB of text)."},
        {"tooManyParts", ToolError::tooManyParts("a.odt", 10001).what(),
         "Couldn\u2019t read \u201ca.odt\u201d (too many parts to convert safely: 10001)."},
        {"nestedTooDeeply", ToolError::nestedTooDeeply("a.rtf").what(),
         "Couldn\u2019t read \u201ca.rtf\u201d (nested too deeply to convert safely)."},
        {"notText", ToolError::notText("a.html").what(), "Couldn\u2019t read \u201ca.html\u201d (it isn\u2019t text)."},
        {"tooLarge", ToolError::tooLarge("40000 × 40000").what(),
         "The result would be too large (40000 × 40000). Choose a smaller size."},
        {"tooLargeToCutOut", ToolError::tooLargeToCutOut("20000 × 20000 pixels", "50 megapixels").what(),
         "The picture is too large to cut out (20000 × 20000 pixels; the most is 50 megapixels)."},
        {"notWritable", ToolError::notWritable("Out").what(),
         "Quarrix can\u2019t save in \u201cOut\u201d (it\u2019s read-only or locked). Choose another \u201cSave "
         "to\u201d folder in the options."},
        {"unsupported is the sentence itself", ToolError::unsupported("Can't do that.").what(), "Can't do that."},
        {"noSubject", ToolError::noSubject().what(), "No subject found to cut out."},
        {"lockedPDF", ToolError::lockedPDF().what(),
         "The PDF is password-protected. Open it with Edit PDF, turn off \u201cKeep password\u201d and save a copy, "
         "then use that."},
        {"emptyInput", ToolError::emptyInput().what(), "Nothing to process."},
        {"stopped", ToolError::stopped().what(), "Stopped before it finished."},
        {"media unreadable", MediaError::unreadable("file (damaged)").what(), "Couldn't read this file (damaged)"},
        {"media writeFailed", MediaError::writeFailed("disk full").what(), "Couldn't write the result (disk full)"},
        {"notAnimated", MediaError::notAnimated().what(), "Only one frame, so there's nothing to animate"},
        {"noSound", MediaError::noSound().what(), "There\u2019s no sound in this file"},
        {"video unreadable bare", VideoError::unreadable().what(), "Couldn\u2019t read this video"},
        {"video unreadable with reason", VideoError::unreadable("it has no playable frames").what(),
         "Couldn\u2019t read this video (it has no playable frames)"},
        {"encoderFailed", VideoError::encoderFailed("x").what(), "Couldn\u2019t write the compressed video (x)"},
        {"protected", VideoError::copyProtected().what(), "This video is copy-protected, so it can\u2019t be compressed"},
        {"noVideo", VideoError::noVideo().what(), "There\u2019s no video in this file"},
        {"badDotLottie", LottieError::badDotLottie("no animations inside").what(),
         "Not a valid .lottie file (no animations inside)"},
        {"archive", LottieError::archive("not a ZIP archive").what(),
         "Couldn't read or write the archive (not a ZIP archive)"},
        {"notLottie", LottieError::notLottie().what(), "Not a Lottie animation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, c.expected);
    }
}

}  // namespace quarrix
