/*
 * Checks that the operating system's own error words are picked out of a library's longer message,
 * and that an errno value gives words only when it explains a failed write.
 */
#include "platform/fs/system_reason.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace quarrix::fs {

TEST(SystemReason, TheSystemsWordsAreFoundInALibrarysMessage) {
    struct Case {
        const char* name;
        const char* message;
        // Text the search must pass over, here the output path, since a file may itself be named
        // after an error.
        const char* ignoring;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"libvips", "/out/.staging/a.png: write error / unix error: No space left on device / vips2png: unable to write",
         "/out/.staging/a.png", "No space left on device"},
        {"MuPDF", "cannot fwrite: Disk quota exceeded", "", "Disk quota exceeded"},
        {"the library's own words", "VipsJpeg: Application transferred too few scanlines", "", std::nullopt},
        {"only the file's name holds them", "/out/Permission denied.png: write error", "/out/Permission denied.png",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(systemReasonIn(c.message, c.ignoring), c.expected);
    }
    // Both are valid errno values with words of their own, but only the full disk is reported as a
    // reason.
    EXPECT_EQ(writeFailureReason(ENOSPC), "No space left on device");
    EXPECT_EQ(writeFailureReason(EINVAL), std::nullopt);
}

}  // namespace quarrix::fs
