#include "platform/fs/staging_folder.h"

#include "platform/fs/file_system.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <optional>

namespace quarrix::fs {
namespace {

using testing::TempFolder;
using namespace std::chrono_literals;

// Sets the time an item was last changed, of a link itself rather than what it points at.
void age(const std::filesystem::path& item, std::chrono::seconds age) {
    const auto when = std::chrono::system_clock::now() - age;
    const timespec time{std::chrono::system_clock::to_time_t(when), 0};
    const timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, item.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << item;
}

// A folder a process killed outright left behind: its lock file is there, but nobody holds it.
std::filesystem::path abandonedFolder(const TempFolder& temp, const char* name) {
    const auto folder = temp.folder(name);
    temp.file(std::filesystem::path(name) / ".quarrix-lock");
    temp.file(std::filesystem::path(name) / "photo.png", "partial");
    return folder;
}

}  // namespace

TEST(StagingFolder, SweepsOnlyStaleFoldersAndWritesThatAreOursAndDead) {
    TempFolder temp;
    const auto day = std::chrono::duration_cast<std::chrono::seconds>(staleStagingAge);
    const std::optional<StagingFolder> live(std::in_place, temp.path());
    age(live->path(), 2 * day);
    abandonedFolder(temp, ".quarrix-staging-Old123");
    abandonedFolder(temp, ".quarrix-staging-New123");
    temp.folder(".quarrix-staging-NoLock");
    temp.folder(".quarrix-staging-short");
    abandonedFolder(temp, "quarrix-staging-Plain1");
    temp.folder("elsewhere");
    std::filesystem::create_directory_symlink(temp / "elsewhere", temp / ".quarrix-staging-Link12");
    temp.file(".quarrix-write-Old456", "half a file");
    temp.file(".quarrix-write-New456", "a file being written");
    for (const char* name : {".quarrix-staging-Old123", ".quarrix-staging-NoLock", ".quarrix-staging-short",
                             "quarrix-staging-Plain1", ".quarrix-staging-Link12", ".quarrix-write-Old456"})
        age(temp / name, 2 * day);
    age(temp / ".quarrix-staging-New123", day - 1h);
    age(temp / ".quarrix-write-New456", day - 1h);

    sweepStaleStaging(temp.path());

    struct Case {
        const char* name;
        bool isKept;
    };
    const Case cases[] = {
        {".quarrix-staging-Old123", false},  // a day old, ours, nobody holds its lock
        {".quarrix-write-Old456", false},    // a whole-file write a killed process left
        {".quarrix-staging-New123", true},   // not a day old yet
        {".quarrix-write-New456", true},
        {".quarrix-staging-NoLock", true},   // no lock file of ours: not ours to judge
        {".quarrix-staging-short", true},    // not a name we make
        {"quarrix-staging-Plain1", true},
        {".quarrix-staging-Link12", true},   // a link, whatever it points at
        {"elsewhere", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(temp / c.name)), c.isKept);
    }
    // A live owner's lock keeps its folder, however old.
    EXPECT_TRUE(std::filesystem::exists(live->path() / ".quarrix-lock"));
}

TEST(StagingFolder, TheFirstFolderMadeSomewhereSweepsThereAndEachGoesWithItsOwner) {
    TempFolder temp;
    abandonedFolder(temp, ".quarrix-staging-Old123");
    age(temp / ".quarrix-staging-Old123", std::chrono::duration_cast<std::chrono::seconds>(staleStagingAge) + 1h);
    std::filesystem::path made;
    {
        const StagingFolder folder(temp.path());
        made = folder.path();
        EXPECT_EQ(made.parent_path(), temp.path());
        EXPECT_TRUE(made.filename().string().starts_with(".quarrix-staging-"));
        EXPECT_EQ(std::filesystem::status(made).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_all);
        EXPECT_FALSE(std::filesystem::exists(temp / ".quarrix-staging-Old123"));
    }
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_TRUE(temp.entries().empty());
    EXPECT_THROW(StagingFolder(temp / "missing"), FileSystemError);
}

}  // namespace quarrix::fs
