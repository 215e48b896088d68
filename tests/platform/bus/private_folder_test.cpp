/*
 * Checks the function that creates a folder, or accepts an existing one, only if no other user can
 * get into it. Each case first lays something out at a path in a temporary folder, then makes one
 * call and compares both the verdict and the stated reason. The ownership check stands apart
 * because it can only be set up by root.
 */
#include "platform/bus/private_folder.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace quarrix::bus {
namespace {

using quarrix::testing::TempFolder;

TEST(PrivateFolder, OnlyAFolderOfThisUsersThatShutsOthersOutIsPrivate) {
    // The loose modes are set with chmod because mkdir's mode is reduced by the umask. Mode 0710
    // shows that a single group bit is enough for refusal. The link's target would pass by itself,
    // so the path must be judged without following it.
    const struct Case {
        const char* name;
        std::function<void(const std::string&)> prepare;  // lays out what is at the path first
        bool isPrivate;
        const char* problem;
    } cases[] = {
        {"missing: created", [](const std::string&) {}, true, ""},
        {"ours, 0700", [](const std::string& path) { ::mkdir(path.c_str(), 0700); }, true, ""},
        {"ours, open to all", [](const std::string& path) { ::mkdir(path.c_str(), 0700), ::chmod(path.c_str(), 0777); },
         false, "other users can open it"},
        {"ours, group may enter", [](const std::string& path) { ::mkdir(path.c_str(), 0700), ::chmod(path.c_str(), 0710); },
         false, "other users can open it"},
        {"a link to a private folder",
         [](const std::string& path) {
             ::mkdir((path + "-target").c_str(), 0700);
             ::symlink((path + "-target").c_str(), path.c_str());
         },
         false, "it is not a folder"},
        {"a file", [](const std::string& path) { std::ofstream(path) << "x"; }, false, "it is not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new root for each case keeps one layout from leaking into the next.
        TempFolder root;
        const std::string path = (root / "runtime").string();
        c.prepare(path);
        const FolderCheck check = makePrivateFolder(path);
        EXPECT_EQ(check.isPrivate, c.isPrivate);
        EXPECT_EQ(check.problem, c.problem);
        if (c.isPrivate) {
            // Read with lstat so that the path itself is measured, and masked with 0777 to leave
            // out the file type bits.
            struct stat facts {};
            ASSERT_EQ(::lstat(path.c_str(), &facts), 0);
            EXPECT_EQ(facts.st_mode & 0777, 0700u);
        }
    }
}

TEST(PrivateFolder, AnotherUsersFolderIsNotPrivate) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    TempFolder root;
    const std::string path = (root / "runtime").string();
    // The mode is already 0700, so the owner is the only ground left for refusal. Root could open
    // the folder anyway, which means that trying to open it would prove nothing.
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    const FolderCheck check = makePrivateFolder(path);
    EXPECT_FALSE(check.isPrivate);
    EXPECT_EQ(check.problem, "it belongs to another user");
}

}  // namespace
}  // namespace quarrix::bus
