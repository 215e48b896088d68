/*
 * Runs the planner against real temporary folders, from the choice of the output folder to the
 * clean-up after a failure. A name is first reserved, which only claims it within the job; Staging
 * then writes the output, and finalPath tells where it really landed. An open OwnerScope ties
 * reservations to one input file, so that cleanUp can later take back what was placed for that
 * input and leave the rest. Several tests put foreign files at the reserved names to show that a
 * reservation alone gives no right to delete what is found there.
 */
#include "convert/job/output_planner.h"

#include "catalog/tool_error.h"
#include "convert/job/staging.h"
#include "platform/fs/file_system.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

namespace quarrix {

using testing::TempFolder;

namespace {

// Without a customPath the option stays unset, which is how the case of a custom location with no
// chosen folder is built.
ToolOptions optionsAt(OutputLocation location, std::optional<std::string> customPath = {}) {
    ToolOptions options;
    options.outputLocation = location;
    options.customOutputPath = std::move(customPath);
    return options;
}

// Takes the text from the error's own factory, so the cases below check which item is named
// without repeating the wording.
std::string notWritableMessage(const std::string& name) { return ToolError::notWritable(name).what(); }

}  // namespace

TEST(OutputPlanner, ReservesNamesFreeOnDiskAndInTheJob) {
    TempFolder temp;
    temp.file("photo.png");
    temp.folder("Pages");
    OutputPlanner planner{ToolOptions()};
    const auto folder = temp.path();
    struct Step { const char* name; std::string base, ext; bool isFolder; std::string expected; };
    // The steps share one planner and depend on their order. The first takes "photo 2.png", so the
    // second moves on to 3. The third asks for "PHOTO 2", which differs from the first result only
    // in case, and so gets a number of its own: "PHOTO 2 2.png". The spelling asked for is kept in
    // the result; case and accent form matter only when names are compared.
    const Step steps[] = {
        {"taken on disk gets 2", "photo", "png", false, "photo 2.png"},
        {"taken in the job gets 3", "photo", "png", false, "photo 3.png"},
        {"letter case is one name within the job", "PHOTO 2", "png", false, "PHOTO 2 2.png"},
        {"free name unchanged", "A", "png", false, "A.png"},
        {"lower case after upper", "a", "png", false, "a 2.png"},
        {"decomposed accent", "Cafe\u0301", "txt", false, "Cafe\u0301.txt"},
        {"precomposed accent is the same name", "Caf\u00e9", "txt", false, "Caf\u00e9 2.txt"},
        {"folder taken on disk", "Pages", "", true, "Pages 2"},
        {"folder taken in the job", "Pages", "", true, "Pages 3"},
        {"name with a dot keeps it", "photo.final", "jpg", false, "photo.final.jpg"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const auto reserved = step.isFolder ? planner.reserveFolder(folder, step.base)
                                            : planner.reserveFile(folder, step.base, step.ext);
        EXPECT_EQ(reserved, folder / step.expected);
    }
    // Reserving creates nothing.
    EXPECT_EQ(temp.entries(), (std::vector<std::string>{"Pages", "photo.png"}));
}

TEST(OutputPlanner, CutsLongNamesAtACharacterBoundary) {
    TempFolder temp;
    OutputPlanner planner{ToolOptions()};
    // Exactly 200 bytes, the longest stem that stays whole; the extension is not counted in that
    // limit.
    std::string exact(200, 'x');
    EXPECT_EQ(planner.reserveFile(temp.path(), exact, "png").filename().string(), exact + ".png");
    std::string base;
    for (int i = 0; i < 125; ++i) base += "\u00e9";  // 250 bytes of two-byte characters
    // The leading "x" moves each two-byte character to an odd offset. In the plain name byte 200
    // starts a character, but in the shifted one it is the second half of the character that
    // starts at 199, so a cut at 200 would split it.
    for (const std::string& name : {base, "x" + base}) {
        const std::string first = planner.reserveFile(temp.path(), name, "png").filename().string();
        // Drops the four bytes of ".png".
        const std::string stem = first.substr(0, first.size() - 4);
        EXPECT_LE(stem.size(), 200u);
        // Leaves room for the few bytes lost to reach a character boundary, but catches a cut that
        // takes far too much.
        EXPECT_GE(stem.size(), 190u);
        EXPECT_EQ(name.rfind(stem, 0), 0u);  // a prefix of the name…
        // In UTF-8 the later bytes of a character have the top bits 10, which the mask turns into
        // 0x80. The first byte cut off must therefore not match. The index is in range because the
        // names have 250 and 251 bytes and the stem at most 200.
        EXPECT_NE(static_cast<unsigned char>(name[stem.size()]) & 0xC0, 0x80);  // …ending between characters
        // The number goes after the cut.
        EXPECT_EQ(planner.reserveFile(temp.path(), name, "png").filename().string(), stem + " 2.png");
    }
}

TEST(OutputPlanner, EightThreadsReservingOneBaseGetUniqueNames) {
    TempFolder temp;
    temp.file("report.pdf");
    OutputPlanner planner{ToolOptions()};
    constexpr int threads = 8, perThread = 50;
    std::vector<std::vector<std::filesystem::path>> names(threads);
    std::vector<std::thread> workers;
    // The planner is what the threads compete for. Each one appends only to its own list, and the
    // outer vector has its full size before they start, so the lists need no lock. The index t is
    // captured by value because the loop goes on changing it.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) names[t].push_back(planner.reserveFile(temp.path(), "report", "pdf"));
        });
    for (auto& worker : workers) worker.join();
    std::set<std::filesystem::path> unique;
    for (const auto& list : names) unique.insert(list.begin(), list.end());
    EXPECT_EQ(unique.size(), std::size_t{threads * perThread});
    EXPECT_FALSE(unique.count(temp / "report.pdf"));
    // The name without a number is taken on disk, so 400 reservations use the numbers 2 to 401 if
    // none is skipped.
    EXPECT_TRUE(unique.count(temp / "report 401.pdf"));
}

TEST(OutputPlanner, ChoosesTheOutputFolder) {
    TempFolder temp;
    // All blocks share this folder, and their order matters: the subfolder block needs the output
    // folder to be absent at its start, while a later block creates it beforehand. The other way
    // round, the planner would find an existing folder and not remove it.
    const auto source = temp.folder("photos");
    {
        SCOPED_TRACE("next to the original");
        OutputPlanner planner{optionsAt(OutputLocation::NextToOriginal)};
        EXPECT_EQ(planner.directory(source), source);
    }
    {
        SCOPED_TRACE("custom without a chosen folder behaves like next to the original");
        OutputPlanner planner{optionsAt(OutputLocation::Custom)};
        EXPECT_EQ(planner.directory(source), source);
    }
    {
        SCOPED_TRACE("subfolder is created, and removed again while empty");
        OutputPlanner planner{optionsAt(OutputLocation::Subfolder)};
        const auto output = planner.directory(source);
        EXPECT_EQ(output, source / "Quarrix Output");
        EXPECT_TRUE(std::filesystem::is_directory(output));
        planner.removeEmptyFolders();
        EXPECT_FALSE(std::filesystem::exists(output));
    }
    {
        SCOPED_TRACE("custom folder with missing parents; only the target counts as created");
        OutputPlanner planner{optionsAt(OutputLocation::Custom, (temp / "out/deeper/target").string())};
        EXPECT_EQ(planner.directory(source), temp / "out/deeper/target");
        planner.removeEmptyFolders();
        EXPECT_FALSE(std::filesystem::exists(temp / "out/deeper/target"));
        // The parents were missing too and are now empty, yet they stay: removal stops at the
        // target.
        EXPECT_TRUE(std::filesystem::exists(temp / "out/deeper"));
    }
    {
        SCOPED_TRACE("an existing subfolder is never removed, even empty");
        temp.folder("photos/Quarrix Output");
        OutputPlanner planner{optionsAt(OutputLocation::Subfolder)};
        // Called for its effect. Without it the planner would never have met the folder, and its
        // survival would prove nothing.
        planner.directory(source);
        planner.removeEmptyFolders();
        EXPECT_TRUE(std::filesystem::exists(source / "Quarrix Output"));
    }
    {
        SCOPED_TRACE("a created folder holding only a hidden file stays");
        OutputPlanner planner{optionsAt(OutputLocation::Custom, (temp / "hidden-kept").string())};
        const auto output = planner.directory(source);
        temp.file("hidden-kept/.directory");
        planner.removeEmptyFolders();
        EXPECT_TRUE(std::filesystem::exists(output / ".directory"));
    }
}

TEST(OutputPlanner, AFileWhereTheOutputFolderShouldBeIsNotWritable) {
    TempFolder temp;
    const auto source = temp.folder("photos");
    temp.file("photos/Quarrix Output", "a file, not a folder");
    temp.file("blocker", "also a file");
    struct Case { const char* name; ToolOptions options; std::string expected; };
    // The message names the item that is in the way, not the end of the path: for "blocker/out" it
    // is "blocker".
    const Case cases[] = {
        {"subfolder name taken by a file", optionsAt(OutputLocation::Subfolder), notWritableMessage("Quarrix Output")},
        {"custom path is a file", optionsAt(OutputLocation::Custom, (temp / "blocker").string()),
         notWritableMessage("blocker")},
        {"a file in the middle of the custom path", optionsAt(OutputLocation::Custom, (temp / "blocker/out").string()),
         notWritableMessage("blocker")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutputPlanner planner{c.options};
        try {
            planner.directory(source);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "expected notWritable";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.kind(), ToolError::Kind::NotWritable);
            EXPECT_EQ(std::string(error.what()), c.expected);
        }
    }
    EXPECT_EQ(testing::readFile(temp / "blocker"), "also a file");
}

TEST(OutputPlanner, CleanUpDeletesOnlyTheItemsThisJobPlaced) {
    TempFolder temp;
    OutputPlanner planner{ToolOptions()};
    const auto owner = temp.file("in.pdf");
    const auto other = temp.file("other.pdf");
    // Declared out here because the paths are checked after the scopes that reserve them have
    // closed.
    std::filesystem::path written, writtenFolder, savedByUser, userFolder, raced, replaced, otherOutput, unowned;
    {
        // What is reserved until the end of this block is recorded under the input "in.pdf".
        OutputPlanner::OwnerScope scope(planner, owner);
        written = planner.reserveFile(temp.path(), "in-done", "pdf");
        Staging::writeBytes(written, "ours");
        writtenFolder = planner.reserveFolder(temp.path(), "in pages");
        Staging::write(writtenFolder, [](const std::filesystem::path& staged) {
            // A folder output is staged as a whole: the writer creates the folder at the staged
            // path, fills it, and it then moves into place as one item.
            std::filesystem::create_directory(staged);
            // The stream is a temporary that closes at the end of the statement, so the content is
            // complete before the writer returns.
            std::ofstream(staged / "in page 1.png") << "ours";
            return true;
        });
        // The file fails before writing; meanwhile the user saves under the reserved names.
        savedByUser = planner.reserveFile(temp.path(), "in-searchable", "pdf");
        temp.file("in-searchable.pdf", "the user's");
        userFolder = planner.reserveFolder(temp.path(), "in split");
        temp.file("in split/notes.txt", "the user's");
        // Another program takes the name between reservation and the move into place: the
        // output moves to the next free name instead of failing.
        raced = planner.reserveFile(temp.path(), "in-raced", "pdf");
        // The writer itself creates the rival file, which puts it between reservation and move on
        // each run without depending on timing. The write still returns true because the planner
        // has another name to offer; without a reservation the same race throws, as the staging
        // tests show.
        EXPECT_TRUE(Staging::write(raced, [&](const std::filesystem::path& staged) {
            std::ofstream(staged) << "ours";
            std::ofstream(raced) << "theirs";
            return true;
        }));
        // Our output is replaced by someone else's file of the same name after it was placed.
        replaced = planner.reserveFile(temp.path(), "in-replaced", "pdf");
        Staging::writeBytes(replaced, "ours");
        // Removing the file and writing a new one leaves the path the same, so the path alone
        // cannot show whose file it is.
        std::filesystem::remove(replaced);
        std::ofstream(replaced) << "theirs";
    }
    // The caller still holds the reserved path, which now belongs to someone else's file;
    // finalPath leads from it to the real output. Where the reserved name was used, it gives the
    // same path back.
    EXPECT_EQ(planner.finalPath(raced), temp / "in-raced 2.pdf");
    EXPECT_EQ(testing::readFile(temp / "in-raced 2.pdf"), "ours");
    EXPECT_EQ(planner.finalPath(written), written);
    {
        OutputPlanner::OwnerScope scope(planner, other);
        otherOutput = planner.reserveFile(temp.path(), "other-done", "pdf");
        Staging::writeBytes(otherOutput, "kept");
    }
    // Reserved with no scope open, so it belongs to no input and the clean-up below must pass it
    // by.
    unowned = planner.reserveFile(temp.path(), "editor-save", "pdf");
    Staging::writeBytes(unowned, "kept");

    planner.cleanUp(owner);
    // Three items are gone: "in-done.pdf", "in pages" and "in-raced 2.pdf", the one that had moved
    // to another name. The reserved names that were never written, or whose file was replaced,
    // keep the content others put there.
    EXPECT_EQ(temp.entries(), (std::vector<std::string>{"editor-save.pdf", "in split", "in split/notes.txt", "in-raced.pdf", "in-replaced.pdf",
                                                        "in-searchable.pdf", "in.pdf", "other-done.pdf", "other.pdf"}));
    EXPECT_EQ(testing::readFile(savedByUser), "the user's");
    EXPECT_EQ(testing::readFile(userFolder / "notes.txt"), "the user's");
    EXPECT_EQ(testing::readFile(raced), "theirs");
    EXPECT_EQ(testing::readFile(replaced), "theirs");
    EXPECT_TRUE(planner.reservations(owner).empty());
    planner.cleanUp(owner);  // nothing left: a no-op
    // The names stay taken for the rest of the job.
    EXPECT_EQ(planner.reserveFile(temp.path(), "in-done", "pdf"), temp / "in-done 2.pdf");
}

TEST(OutputPlanner, TwoJobsOnOneFolderNeverDeleteEachOthersOutputs) {
    // Two copies of the program with the same output folder and input name: one finishes, the
    // other fails and cleans up after it.
    TempFolder temp;
    const auto input = temp.file("scan.pdf");
    // Two planners know nothing of each other's reservations; they meet only through the files on
    // disk. Neither output exists yet when both reserve, so both pick the same name.
    OutputPlanner first{ToolOptions()}, second{ToolOptions()};
    std::filesystem::path firstName, secondName;
    {
        OutputPlanner::OwnerScope scope(first, input);
        firstName = first.reserveFile(temp.path(), "scan-searchable", "pdf");
    }
    {
        OutputPlanner::OwnerScope scope(second, input);
        secondName = second.reserveFile(temp.path(), "scan-searchable", "pdf");
        Staging::writeBytes(secondName, "second");
    }
    // The rest has meaning only if the names collide, hence an assertion that ends the test.
    ASSERT_EQ(firstName, secondName);
    {
        // Opens a second scope for the same input: reserving and writing need not happen in one
        // scope.
        OutputPlanner::OwnerScope scope(first, input);
        Staging::writeBytes(firstName, "first, then it fails");
    }
    EXPECT_EQ(first.finalPath(firstName), temp / "scan-searchable 2.pdf");
    // Must remove only "scan-searchable 2.pdf". Deleting by the reserved name would destroy the
    // other job's output.
    first.cleanUp(input);
    EXPECT_EQ(temp.entries(), (std::vector<std::string>{"scan-searchable.pdf", "scan.pdf"}));
    EXPECT_EQ(testing::readFile(secondName), "second");
}

TEST(OutputPlanner, MakeFolderCreatesTheReservedFolder) {
    TempFolder temp;
    temp.folder("Pages");
    OutputPlanner planner{ToolOptions()};
    // Picks the name as reserveFolder does, but also creates the folder on disk.
    const auto made = planner.makeFolder(temp.path(), "Pages");
    EXPECT_EQ(made, temp / "Pages 2");
    EXPECT_TRUE(std::filesystem::is_directory(made));
}

TEST(OutputPlanner, OutputFolderNames) {
    EXPECT_EQ(OutputPlanner::subfolderName, outputSubfolderName);
    // Compares the whole set, so adding or dropping a name shows up here.
    EXPECT_EQ(OutputPlanner::allSubfolderNames(), (std::set<std::string, std::less<>>{"Quarrix Output", "Tessary Output"}));
}

}  // namespace quarrix
