/*
 * Builds small folder trees on disk and compares what FileCollector returns with exact lists, so
 * order, exclusions and duplicates are checked together. Each test that touches the disk makes its
 * own TempFolder, and nothing passes from one test to the next. Most lists go through relative()
 * first, which turns the collected paths into short names. The last tests check the filter by
 * tool, which works on bare names, and the size measurement.
 */
#include "engine/file_collector.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace quarrix {

using testing::TempFolder;

namespace {

// The collected paths relative to the temp folder, for readable expectations.
std::vector<std::string> relative(const TempFolder& temp, const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> names;
    // std::filesystem::relative resolves symbolic links in both paths before comparing them, so a
    // file collected through a link shows under its real name. An expectation about the link's own
    // path has to compare the full paths instead.
    for (const auto& file : files) names.push_back(std::filesystem::relative(file, temp.path()).string());
    return names;
}

}  // namespace

TEST(FileCollector, ListsAFolderInTheFileManagersOrder) {
    TempFolder temp;
    temp.file("shots/img10.png");
    temp.file("shots/Img1.png");
    temp.file("shots/img2.png");
    EXPECT_EQ(relative(temp, FileCollector::expand({temp / "shots"}, Subfolders::Include)),
              (std::vector<std::string>{"shots/Img1.png", "shots/img2.png", "shots/img10.png"}));
}

TEST(FileCollector, SubfoldersAreSortedInOrLeftOut) {
    TempFolder temp;
    temp.file("f/a.png");
    temp.file("f/z.png");
    temp.file("f/m/x.png");
    // The folder m takes its place by name among the files, and its contents are listed there: a,
    // then m/x, then z, rather than all files first and folders after.
    EXPECT_EQ(relative(temp, FileCollector::expand({temp / "f"}, Subfolders::Include)),
              (std::vector<std::string>{"f/a.png", "f/m/x.png", "f/z.png"}));
    EXPECT_EQ(relative(temp, FileCollector::expand({temp / "f"}, Subfolders::Skip)),
              (std::vector<std::string>{"f/a.png", "f/z.png"}));
}

TEST(FileCollector, SkipsHiddenEntriesPackagesLinksAndOutputFolders) {
    TempFolder temp;
    temp.file("f/keep.png");
    temp.file("f/.hidden.png");
    temp.file("f/.cache/inside.png");
    // Output folders are recognised under both names, here directly in the folder and one level
    // further down.
    temp.file("f/Quarrix Output/old.png");
    temp.file("f/deep/Tessary Output/older.png");
    temp.file("f/deep/ok.png");
    // Writing a file inside it makes Notes.rtfd a real folder on disk, which the collector still
    // treats as a single document.
    temp.file("f/Notes.rtfd/TXT.rtf");
    std::filesystem::create_symlink(temp / "f/keep.png", temp / "f/link.png");
    std::filesystem::create_directory_symlink(temp / "f/deep", temp / "f/linked-folder");
    EXPECT_EQ(relative(temp, FileCollector::expand({temp / "f"}, Subfolders::Include)),
              (std::vector<std::string>{"f/deep/ok.png", "f/keep.png"}));
    // Given directly, a hidden file, a package and the output folder itself are taken.
    EXPECT_EQ(relative(temp, FileCollector::expand({temp / "f/.hidden.png", temp / "f/Notes.rtfd",
                                                     temp / "f/Quarrix Output"},
                                                    Subfolders::Include)),
              (std::vector<std::string>{"f/.hidden.png", "f/Notes.rtfd", "f/Quarrix Output/old.png"}));
    // A package does not count as a directory, which fits with expand returning it whole above
    // instead of listing TXT.rtf.
    EXPECT_FALSE(FileCollector::isDirectory(temp / "f/Notes.rtfd"));
    EXPECT_TRUE(FileCollector::isDirectory(temp / "f/deep"));
}

TEST(FileCollector, EachFileOnceAtItsFirstPlace) {
    TempFolder temp;
    temp.file("f/a.pdf");
    temp.file("f/b.pdf");
    const auto loose = temp.file("loose.pdf");
    // Six paths give three files. b.pdf comes first because it was named first, the missing file
    // is dropped without an error, and the folder then adds only a.pdf. The last two paths are
    // other spellings of loose.pdf and a.pdf, so they add nothing.
    const auto result = FileCollector::expand(
        {temp / "f/b.pdf", temp / "missing.pdf", temp / "f", loose, temp / "f/../loose.pdf", temp / "f/./a.pdf"},
        Subfolders::Include);
    EXPECT_EQ(relative(temp, result), (std::vector<std::string>{"f/b.pdf", "f/a.pdf", "loose.pdf"}));
    EXPECT_TRUE(FileCollector::expand({}, Subfolders::Include).empty());
}

// A shell's "pics/*" over a folder holding links back to itself once gave each picture three
// times: the links were folders of their own paths.
TEST(FileCollector, AFileReachedThroughLinksIsCollectedOnce) {
    TempFolder temp;
    for (const char* name : {"pics/a.png", "pics/b.png", "pics/c.png"}) temp.file(name);
    // A relative target is resolved from the folder holding the link, so "." makes loop1 point at
    // pics itself. Following such links without remembering visited folders would never reach an
    // end by itself.
    std::filesystem::create_directory_symlink(".", temp / "pics/loop1");
    std::filesystem::create_directory_symlink(temp / "pics", temp / "pics/loop2");
    std::filesystem::create_directory_symlink(temp / "pics", temp / "elsewhere");
    std::filesystem::create_symlink(temp / "pics/b.png", temp / "b-link.png");
    // A hard link has no target to resolve: both names are equal entries for one file. Comparing
    // resolved paths would list it twice, so the match has to rest on the identity of the file.
    std::filesystem::create_hard_link(temp / "pics/c.png", temp / "c-again.png");
    const auto result = FileCollector::expand({temp / "pics/a.png", temp / "pics/b.png", temp / "pics/c.png",
                                               temp / "pics/loop1", temp / "pics/loop2", temp / "elsewhere",
                                               temp / "b-link.png", temp / "c-again.png"},
                                              Subfolders::Include);
    EXPECT_EQ(relative(temp, result), (std::vector<std::string>{"pics/a.png", "pics/b.png", "pics/c.png"}));
    // Through a link given first, the files keep the link's path.
    EXPECT_EQ(FileCollector::expand({temp / "elsewhere", temp / "pics"}, Subfolders::Include),
              (std::vector<std::filesystem::path>{temp / "elsewhere/a.png", temp / "elsewhere/b.png",
                                                  temp / "elsewhere/c.png"}));
}

TEST(FileCollector, KeepsWhatTheToolAcceptsInOrder) {
    // Nothing here exists on disk, so the choice can rest only on the names. Capital extensions
    // count like small ones, and the name without an extension is in no expected list.
    const std::vector<std::filesystem::path> files{"a.png", "b.pdf", "c.GIF", "d.txt", "e.PDF", "noextension"};
    struct Case { const char* name; Tool tool; std::vector<std::filesystem::path> expected; };
    const Case cases[] = {
        {"merge keeps PDFs", Tool::MergePDFs, {"b.pdf", "e.PDF"}},
        {"extract text keeps images, GIFs and PDFs", Tool::ExtractText, {"a.png", "b.pdf", "c.GIF", "e.PDF"}},
        {"image tools take GIFs", Tool::Convert, {"a.png", "c.GIF"}},
        {"markdown takes documents and PDFs", Tool::Markdown, {"b.pdf", "d.txt", "e.PDF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileCollector::files(c.tool, files), c.expected);
    }
}

TEST(FileCollector, MeasuresFilesAndVisibleFolderContents) {
    TempFolder temp;
    temp.file("f/ten.bin", "0123456789");
    temp.file("f/.hidden", "not counted");
    temp.file("f/Quarrix Output/result.bin", "not counted either");
    temp.file("f/sub/three.bin", "abc");
    // 10 bytes from ten.bin and 3 from sub/three.bin; the hidden file's 11 and the output folder's
    // 18 are left out.
    EXPECT_EQ(FileCollector::fileSize(temp / "f"), 13);
    EXPECT_EQ(FileCollector::fileSize(temp / "f/ten.bin"), 10);
    // A missing path measures 0 instead of throwing, the same as an empty folder, so a caller
    // can't tell the two apart by size.
    EXPECT_EQ(FileCollector::fileSize(temp / "missing"), 0);
    EXPECT_EQ(FileCollector::fileSize(temp.folder("empty")), 0);
}

}  // namespace quarrix
