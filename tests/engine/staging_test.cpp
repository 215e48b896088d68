/*
 * Exercises writes that fill a staged path through a callback and reach the destination only when
 * that callback returns true, then plain no-replace writes and the texts of item results. The
 * staging tests keep three endings apart: true for a finished write, false for a writer that
 * stopped, and an exception for a failure. Each then checks what is left on disk, since the return
 * value alone wouldn't show partial or replaced files.
 */
#include "engine/staging.h"

#include "catalog/tool_error.h"
#include "engine/item_result.h"
#include "platform/fs/file_system.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quarrix {

using testing::TempFolder;

TEST(Staging, MovesACompleteWriteIntoPlaceAndLeavesNoStagingFolder) {
    TempFolder temp;
    const auto destination = temp / "out.txt";
    EXPECT_TRUE(Staging::write(destination, [](const std::filesystem::path& staged) {
        // The staged path already carries the final file name, so a writer that looks at the name
        // or extension sees the real one.
        EXPECT_EQ(staged.filename(), "out.txt");
        // The temporary stream closes at the end of this statement, so the text is written out
        // before the callback reports success.
        std::ofstream(staged) << "hello";
        return true;
    }));
    EXPECT_EQ(testing::readFile(destination), "hello");
    EXPECT_EQ(temp.entries(), std::vector<std::string>{"out.txt"});
}

TEST(Staging, AStoppedOrFailedWriterLeavesNothing) {
    TempFolder temp;
    const auto destination = temp / "out.txt";
    EXPECT_FALSE(Staging::write(destination, [](const std::filesystem::path& staged) {
        std::ofstream(staged) << "partial";
        return false;
    }));
    // The writer's own exception must come through with its type intact, after the partial file is
    // gone.
    EXPECT_THROW(Staging::write(destination,
                                [](const std::filesystem::path& staged) -> bool {
                                    std::ofstream(staged) << "partial";
                                    throw ToolError::writeFailed("out.txt");
                                }),
                 ToolError);
    EXPECT_TRUE(temp.entries().empty());
}

TEST(Staging, NeverReplacesAnItemThatAppearedMeanwhile) {
    TempFolder temp;
    const auto destination = temp / "out.txt";
    EXPECT_THROW(Staging::write(destination,
                                [&](const std::filesystem::path& staged) {
                                    std::ofstream(staged) << "new";
                                    // The destination appears while the writer runs, so a check
                                    // made before the callback couldn't notice it; the final move
                                    // has to refuse.
                                    std::ofstream(destination) << "someone else's";
                                    return true;
                                }),
                 fs::FileSystemError);
    EXPECT_EQ(testing::readFile(destination), "someone else's");
    EXPECT_EQ(temp.entries(), std::vector<std::string>{"out.txt"});
}

TEST(Staging, AMissingFolderIsNotWritableAndTheWriterNeverRuns) {
    TempFolder temp;
    bool wasCalled = false;
    try {
        // The assignment yields true, so the callback would both record its call and report
        // success.
        Staging::write(temp / "gone" / "out.txt", [&](const std::filesystem::path&) { return wasCalled = true; });
        FAIL() << "expected notWritable";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::NotWritable);
        // The payload names the missing folder, not the file that was to go into it.
        EXPECT_EQ(error.payload(), "gone");
    }
    EXPECT_FALSE(wasCalled);
}

TEST(FileSystem, WriteFileNoReplaceKeepsAnExistingFile) {
    TempFolder temp;
    const auto target = temp.file("notes.md", "mine");
    EXPECT_THROW(fs::writeFileNoReplace(target, "theirs"), fs::FileSystemError);
    EXPECT_EQ(testing::readFile(target), "mine");
    fs::writeFileNoReplace(temp / "fresh.md", "text");
    EXPECT_EQ(testing::readFile(temp / "fresh.md"), "text");
    EXPECT_EQ(temp.entries(), (std::vector<std::string>{"fresh.md", "notes.md"}));
}

TEST(ItemResult, FormatsByteCountsLikeAFileManager) {
    struct Case { std::int64_t bytes; const char* expected; };
    // Units step by 1000 and halves round up, as in 1500 to 2 KB and 1.25 to 1.3 MB. 999'600 would
    // round to 1000 KB, so it moves on to 1 MB. MB shows one decimal here and GB two, with
    // trailing zeros dropped.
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
    // Separately built results need different ids, whatever their status.
    EXPECT_NE(failed.id, ItemResult::skipped("/a", "x").id);
}

}  // namespace quarrix
