// The private folder for notification pictures: made owner-only under the runtime folder, with a
// cache fallback, refused when someone placed a link or a file there first, and emptied of old
// pictures on request.
#include "platform/notify/artwork_folder.h"

#include "support/scoped_environment.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>


namespace quarrix {

namespace {

namespace fs = std::filesystem;

using testing::ScopedEnvironment;

unsigned modeOf(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

}  // namespace

TEST(ArtworkFolder, IsOwnerOnlyUnderTheRuntimeFolderOrTheCache) {
    testing::TempFolder root;
    {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", (root / "run").string());
        fs::create_directories(root / "run");
        const auto folder = ArtworkFolder::ensure();
        ASSERT_TRUE(folder);
        EXPECT_EQ(*folder, root / "run" / "quarrix" / "notifications");
        EXPECT_EQ(modeOf(*folder), 0700u);
        EXPECT_EQ(modeOf(root / "run" / "quarrix"), 0700u);
    }
    ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", "");
    ScopedEnvironment cache("XDG_CACHE_HOME", (root / "cache").string());
    const auto folder = ArtworkFolder::ensure();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, root / "cache" / "quarrix" / "notifications") << "the cache folder is made when missing";
}

TEST(ArtworkFolder, RefusesAFolderSomeoneElsePreparedAndLoosensNothing) {
    testing::TempFolder root;
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", root.path().string());
    // A link planted where the folder goes, pointing somewhere else.
    fs::create_directories(root / "elsewhere");
    fs::create_directories(root / "quarrix");
    fs::create_symlink(root / "elsewhere", root / "quarrix" / "notifications");
    EXPECT_FALSE(ArtworkFolder::ensure());
    fs::remove(root / "quarrix" / "notifications");
    root.file("quarrix/notifications", "not a folder");
    EXPECT_FALSE(ArtworkFolder::ensure());
    fs::remove(root / "quarrix" / "notifications");

    // An existing folder of ours that others could read is tightened.
    fs::create_directories(root / "quarrix" / "notifications");
    fs::permissions(root / "quarrix" / "notifications", fs::perms::all);
    ASSERT_TRUE(ArtworkFolder::ensure());
    EXPECT_EQ(modeOf(root / "quarrix" / "notifications"), 0700u);
}

TEST(ArtworkFolder, ClearRemovesOldPicturesOnly) {
    testing::TempFolder root;
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", root.path().string());
    const auto folder = ArtworkFolder::ensure();
    ASSERT_TRUE(folder);
    root.file("quarrix/notifications/OLD.png", "png");
    root.file("outside.png", "keep");
    fs::create_symlink(root / "outside.png", *folder / "link.png");
    ArtworkFolder::clear();
    EXPECT_FALSE(fs::exists(*folder / "OLD.png"));
    EXPECT_TRUE(fs::exists(root / "outside.png")) << "a link is not followed";
}

}  // namespace quarrix
