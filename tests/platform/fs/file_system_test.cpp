#include "platform/fs/file_system.h"

#include "support/scoped_environment.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace quarrix::fs {
namespace {

using testing::ScopedEnvironment;
using testing::TempFolder;

// A TMPDIR that names nothing usable falls back to /tmp instead of failing the helper's work.
TEST(FileSystem, TemporaryFolderFallsBackWhenTmpdirIsUnusable) {
    TempFolder folder;
    const auto usable = folder.folder("tmp");
    const auto file = folder.file("plain.txt", "x");
    const std::pair<std::string, std::filesystem::path> cases[] = {
        {usable.string(), usable},
        {(folder / "missing").string(), "/tmp"},
        {file.string(), "/tmp"},
        {"", "/tmp"},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value);
        const ScopedEnvironment environment("TMPDIR", value);
        EXPECT_EQ(temporaryFolder(), expected);
    }
}

}  // namespace
}  // namespace quarrix::fs
