/*
 * Checks a small settings store that keeps JSON values by key in one file. Each write keeps the
 * other keys, replaces the file as a whole and leaves it readable by its owner alone. Reading
 * tells a missing key from a damaged file, and a failed or forbidden write is reported through the
 * return value.
 */
#include "platform/defaults/defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_folder.h"

namespace quarrix {

TEST(Defaults, StoresKeysSideBySideInAPrivateFile) {
    testing::TempFolder folder;
    // The folder "sub" does not exist yet: reading must cope with that, and the first write must
    // create it.
    Defaults domain(folder / "sub" / "quarrix.json");
    EXPECT_EQ(domain.value("a"), std::nullopt);
    ASSERT_TRUE(domain.setValue("a", {{"x", 1}}));
    ASSERT_TRUE(domain.setValue("b", "two"));
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(domain.value("a"), (nlohmann::json{{"x", 1}}));
    EXPECT_EQ(domain.value("b"), "two");
    ASSERT_TRUE(domain.removeValue("b"));
    EXPECT_EQ(domain.value("b"), std::nullopt);
    EXPECT_EQ(domain.value("a"), (nlohmann::json{{"x", 1}}));

    struct stat info {};
    ASSERT_EQ(::stat(domain.file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(folder.entries("sub"), std::vector<std::string>{"quarrix.json"}) << "no temporary file left";
}

TEST(Defaults, ReplacingKeepsModeEvenIfTheOldFileWasLoose) {
    testing::TempFolder folder;
    // The file starts with mode 0644 and one key. After the write it must be 0600 and still hold
    // that key, so a write merges with the old content but does not take over the old mode.
    const auto file = folder.file("d.json", "{\"keep\": true}");
    ::chmod(file.c_str(), 0644);
    Defaults domain(file);
    ASSERT_TRUE(domain.setValue("k", 1));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(domain.value("keep"), true);
}

TEST(Defaults, DamagedFileReadsAsNullAndIsReplacedOnWrite) {
    testing::TempFolder folder;
    const auto file = folder.file("d.json", "[not an object");
    Defaults domain(file);
    // A damaged file yields a JSON null inside the optional, whereas a missing key yields no value
    // at all; callers can tell the two apart.
    const auto value = domain.value("anything");
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(value->is_null());
    // Content that cannot be parsed does not block writing: the new file starts over with this
    // key.
    ASSERT_TRUE(domain.setValue("k", 1));
    EXPECT_EQ(domain.value("k"), 1);
}

TEST(Defaults, ReadOnlyDomainIsNeverWritten) {
    testing::TempFolder folder;
    Defaults domain(folder / "legacy.json", Defaults::Access::ReadOnly);
    EXPECT_FALSE(domain.setValue("k", 1));
    // Refusal must come before anything is created, so not even an empty file may appear.
    EXPECT_FALSE(std::filesystem::exists(domain.file()));
}

TEST(Defaults, FolderFollowsTheEnvironment) {
    ::setenv("XDG_CONFIG_HOME", "/tmp/config-here", 1);
    // An absolute XDG_CONFIG_HOME is used as the base. A relative one is ignored, as the XDG rules
    // require, and gives the same result as an unset one: .config under HOME. The environment is
    // read again on each call.
    EXPECT_EQ(Defaults::folder(), "/tmp/config-here/quarrix");
    EXPECT_EQ(Defaults::standard().file(), "/tmp/config-here/quarrix/quarrix.json");
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/ana", 1);
    EXPECT_EQ(Defaults::folder(), "/home/ana/.config/quarrix");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Defaults::folder(), "/home/ana/.config/quarrix");
}

TEST(Defaults, FailedWriteReportsAndLeavesNothingBehind) {
    testing::TempFolder folder;
    // A folder where the file belongs: the final rename must fail (checks run as root, so a
    // read-only folder would not stop the write).
    folder.file("d.json/inside", "x");
    Defaults domain(folder / "d.json");
    EXPECT_FALSE(domain.setValue("k", 2));
    // The exact listing shows both that the old entry survived and that the temporary file was
    // removed after the failed rename.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"d.json", "d.json/inside"}));
}

}  // namespace quarrix
