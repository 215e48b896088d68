/*
 * Checks that an output is written to a staged path and reaches its destination only after the
 * writer returns true. A false return or an exception leaves the folder empty, and an item that
 * turns up at the destination meanwhile makes the write throw instead of being replaced. The last
 * test checks the same no-replace rule for writing a file directly.
 */
#include "convert/job/staging.h"

#include "catalog/tool_error.h"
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
        // The staged item has the final file name, so a writer that goes by name or extension
        // works as it would at the destination.
        EXPECT_EQ(staged.filename(), "out.txt");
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
    // The lambda has no return statement, so without the explicit bool its return type would be
    // void.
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
    // The destination is free when the write begins and is taken while the writer runs. A check
    // made only beforehand would miss this; the move itself has to refuse.
    EXPECT_THROW(Staging::write(destination,
                                [&](const std::filesystem::path& staged) {
                                    std::ofstream(staged) << "new";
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
        // The assignment records the call and also serves as the writer's success result.
        Staging::write(temp / "gone" / "out.txt", [&](const std::filesystem::path&) { return wasCalled = true; });
        FAIL() << "expected notWritable";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::NotWritable);
        // The error names the missing folder, not the file that was to go into it.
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

}  // namespace quarrix
