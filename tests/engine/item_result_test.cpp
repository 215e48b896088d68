/*
 * Checks that byte counts are worded in decimal units and that a failed item result carries its
 * status and message.
 */
#include "engine/item_result.h"

#include "catalog/tool_error.h"

#include <gtest/gtest.h>

namespace quarrix {

TEST(ItemResult, FormatsByteCountsLikeAFileManager) {
    struct Case { std::int64_t bytes; const char* expected; };
    // Units step at 1000 and kilobytes are whole, so 1499 gives 1 KB and 1500 gives 2 KB. 999'600
    // would round to 1000 KB and moves up to 1 MB.
    const Case cases[] = {{0, "Zero KB"}, {1, "1 byte"}, {999, "999 bytes"}, {1000, "1 KB"},
                          {1499, "1 KB"}, {1500, "2 KB"}, {999'600, "1 MB"}, {1'250'000, "1.3 MB"},
                          {3'000'000'000, "3 GB"}, {1'234'000'000, "1.23 GB"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(formatBytes(c.bytes), c.expected);
    }
    const auto failed = ItemResult::failed("/a/photo.png", ToolError::writeFailed("photo.png"));
    EXPECT_EQ(failed.status, ItemResult::Status::Failed);
    EXPECT_EQ(failed.message, "Couldn\u2019t save \u201cphoto.png\u201d.");
    EXPECT_NE(failed.id, ItemResult::skipped("/a", "x").id);
}

}  // namespace quarrix
