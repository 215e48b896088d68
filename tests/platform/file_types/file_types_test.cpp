#include "platform/file_types/file_types.h"

#include <gtest/gtest.h>

namespace quarrix::file_types {

TEST(FileTypes, FixedTableThenSystemGlobs) {
    struct Case {
        const char* name;
        std::optional<std::string> mimeType;
    };
    const Case cases[] = {
        {"Photo.JPG", "image/jpeg"},
        // shared-mime-info says image/heif; the fixed table keeps HEIC its own type.
        {"shot.heic", "image/heic"},
        {"movie.MOV", "video/quicktime"},
        // Not in the fixed table: from the system's glob files.
        {"clip.ogv", "video/ogg"},
        {"icon.xcf", "image/x-xcf"},
        {"/a/b.c/noextension", std::nullopt},
        {".hidden", std::nullopt},
        {"name.", std::nullopt},
        {"file.qqqzzz", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mimeTypeForName(c.name), c.mimeType);
    }
}

}  // namespace quarrix::file_types
