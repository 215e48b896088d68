// The Lottie tools end to end through the real binary, as a user runs them.
#include "platform/zip/zip_archive.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"
#include "support/zip_builder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>

namespace quarrix {
namespace {

using testing::contains;
using testing::runCli;
using testing::TempFolder;
using testing::ZipBuilder;

// Has no spare space, no names and no layers, so the optimizer finds nothing to remove. The tests
// also use it as a minimal animation that the tools accept.
constexpr const char* compactAnimation = R"({"v":"5.7","fr":30,"ip":0,"op":10,"w":10,"h":10,"layers":[]})";
// Gives the optimizer something of each kind to drop: white space, whole numbers written as 30.0,
// long decimals, layer names, a false flag and an index. The tests compare against this exact
// text, so a change here must be carried into the expected output.
constexpr const char* roomyAnimation = R"({
  "v": "5.7", "fr": 30.0, "ip": 0, "op": 10.0, "w": 10, "h": 10, "nm": "Roomy",
  "layers": [ { "ind": 1, "ty": 3, "nm": "Null", "mn": "ADBE", "hd": false,
                "ks": { "p": { "a": 0, "k": [ 5.0004, 5.1234, 0 ], "ix": 2 } } } ]
})";

// Keeps the order in which the archive is read, so comparisons also check the order of entries.
// The added slash tells a folder entry from a file of the same name.
std::vector<std::string> archiveNames(const std::filesystem::path& archive) {
    std::vector<std::string> names;
    for (const auto& entry : zip::readArchive(archive)) names.push_back(entry.name + (entry.isFolder ? "/" : ""));
    return names;
}

TEST(LottieTools, OptimizeWritesSmallerFilesOfTheSameKind) {
    TempFolder folder;
    const auto roomy = folder.file("anim.json", roomyAnimation);
    const auto compact = folder.file("tight.json", compactAnimation);
    // Sound JSON without an animation in it, while the next file is cut off in the middle. Both
    // must end in the same message.
    const auto notLottie = folder.file("data.json", R"({"name": "not an animation"})");
    const auto broken = folder.file("broken.json", "{\"layers\": [");
    // A .lottie of the roomy animation, packed by the other tool.
    ASSERT_EQ(runCli({"dotlottie", roomy.string()}).status, 0);

    // One run takes a mix of inputs: two that can shrink, one that can't, and two that are no
    // animations. The last three are skipped rather than failed, so the exit status stays 0.
    const auto run = runCli({"optimize-lottie", "--precision", "2", "--strip-names", roomy.string(), compact.string(),
                             notLottie.string(), broken.string(), (folder / "anim.lottie").string()});
    EXPECT_EQ(run.status, 0) << run.out;
    // With two decimals 5.0004 becomes 5 and 5.1234 becomes 5.12, and 30.0 is written as 30. The
    // layer loses nm, mn, hd and ix, but the animation's own name "Roomy" stays even with
    // --strip-names. The order of the keys is kept, since the text is compared as it stands.
    EXPECT_EQ(testing::readFile(folder / "anim-optimized.json"),
              R"({"v":"5.7","fr":30,"ip":0,"op":10,"w":10,"h":10,"nm":"Roomy","layers":[{"ind":1,"ty":3,)"
              R"("ks":{"p":{"a":0,"k":[5,5.12,0]}}}]})");
    EXPECT_TRUE(contains(run.out, "– tight.json: Already as small as it gets")) << run.out;
    EXPECT_FALSE(std::filesystem::exists(folder / "tight-optimized.json"));
    EXPECT_TRUE(contains(run.out, "– data.json: Not a Lottie animation")) << run.out;
    EXPECT_TRUE(contains(run.out, "– broken.json: Not a Lottie animation")) << run.out;
    EXPECT_TRUE(contains(run.out, "anim.lottie → " + (folder / "anim-optimized.lottie").string())) << run.out;
    // Optimizing an archive keeps its entries and their order, the same list that packing gives in
    // the next test.
    EXPECT_EQ(archiveNames(folder / "anim-optimized.lottie"),
              (std::vector<std::string>{"manifest.json", "animations/", "animations/anim.json"}));
    // Sources are never changed.
    EXPECT_EQ(testing::readFile(roomy), roomyAnimation);
}

TEST(LottieTools, PackThenUnpackGivesTheAnimationBack) {
    TempFolder folder;
    const auto source = folder.file("anim.json", roomyAnimation);
    const auto packed = runCli({"dotlottie", source.string()});
    EXPECT_EQ(packed.status, 0) << packed.out;
    EXPECT_EQ(archiveNames(folder / "anim.lottie"),
              (std::vector<std::string>{"manifest.json", "animations/", "animations/anim.json"}));

    // Unpacking happens in a folder of its own, away from the source anim.json. The copy has a new
    // name and an upper-case ending, so the test also shows that the ending is matched in any case
    // and that the output is named after the archive, not after the anim.json entry inside.
    std::filesystem::create_directory(folder / "back");
    std::filesystem::copy_file(folder / "anim.lottie", folder / "back/Intro.LOTTIE");
    const auto unpacked = runCli({"dotlottie", (folder / "back/Intro.LOTTIE").string()});
    EXPECT_EQ(unpacked.status, 0) << unpacked.out;
    EXPECT_TRUE(contains(unpacked.out, "(Unpacked to Lottie JSON)")) << unpacked.out;
    // The same animation, written compactly.
    const auto original = nlohmann::json::parse(roomyAnimation);
    // Compares parsed values, because the unpacked file is written compactly: white space and key
    // order don't count, and 30 equals 30.0.
    EXPECT_EQ(nlohmann::json::parse(testing::readFile(folder / "back/Intro.json")), original);
    // Never over an existing file: a second run writes "Intro 2.json".
    EXPECT_EQ(runCli({"dotlottie", (folder / "back/Intro.LOTTIE").string()}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "back/Intro 2.json"));
}

TEST(LottieTools, ArchivesWithSeveralAnimationsUnpackToNamedFiles) {
    TempFolder folder;
    const auto archive = ZipBuilder()
                             .add("manifest.json", R"({"animations":[{"id":"a"},{"id":"b"}]})")
                             .add("animations/b.json", compactAnimation)
                             .add("animations/a.json", compactAnimation)
                             .write(folder / "Intro.lottie");
    const auto run = runCli({"dotlottie", archive.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    // The entries are stored with b first, yet a is reported first, as in the manifest. With
    // several animations each file name joins the archive's name and the animation's id, so they
    // can't collide.
    EXPECT_TRUE(contains(run.out, "Intro.lottie → " + (folder / "Intro – a.json").string() + ", " +
                                      (folder / "Intro – b.json").string()))
        << run.out;
}

TEST(LottieTools, AnArchiveWithABadAnimationLeavesNoAnimationBehind) {
    TempFolder folder;
    // The first animation unpacks fine; the second is JSON but no animation.
    const auto archive = ZipBuilder()
                             .add("manifest.json", R"({"animations":[{"id":"a"},{"id":"b"}]})")
                             .add("animations/a.json", compactAnimation)
                             .add("animations/b.json", R"({"name": "not an animation"})")
                             .write(folder / "Intro.lottie");
    const auto run = runCli({"dotlottie", archive.string()});
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_TRUE(contains(run.out, "✗ Intro.lottie: ")) << run.out;
    // The list covers the whole folder, so it would show the good first animation as well as any
    // temporary file. One bad animation fails the archive as a whole.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"Intro.lottie"}));
}

TEST(LottieTools, HostileArchivesFailAndLeaveNothingBehind) {
    struct Case {
        const char* name;
        // A string rather than a character pointer, as zip data holds zero bytes that would end a
        // C string early.
        std::string bytes;
        const char* message;
    };
    // Each archive must be refused for its own reason. The climbing entry comes after a good
    // animation, so one bad entry is enough to refuse the rest. The 10 GB are only a number given
    // for an animation of some sixty bytes, so the refusal has to come from the declared size.
    const Case cases[] = {
        {"symbolic link", ZipBuilder().add("animations/a.json", "/etc/passwd", ZipBuilder::symbolicLink).bytes(),
         "Couldn't read or write the archive (it holds a link or a special file)"},
        {"climbing entry", ZipBuilder().add("animations/a.json", compactAnimation).add("../x.json", "{}").bytes(),
         "Couldn't read or write the archive (it holds a file name outside the archive)"},
        {"10 GB declared", ZipBuilder().add("animations/a.json", compactAnimation, ZipBuilder::regularFile, 10'000'000'000ull).bytes(),
         "Couldn't read or write the archive (its contents are too large)"},
        {"no animations", ZipBuilder().add("manifest.json", "{}").bytes(), "Not a valid .lottie file (no animations inside)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const auto archive = folder.file("in/evil.lottie", c.bytes);
        // Both tools run on the same folder, so the second starts clean only if the first left
        // nothing. The output folder doesn't exist beforehand, which makes its removal part of the
        // check.
        for (const char* tool : {"dotlottie", "optimize-lottie"}) {
            const auto run = runCli({tool, "--out", (folder / "out").string(), archive.string()});
            EXPECT_EQ(run.status, 2) << run.out;
            EXPECT_TRUE(contains(run.out, std::string("✗ evil.lottie: ") + c.message)) << run.out;
            // Not even the output folder this run made stays.
            EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in", "in/evil.lottie"}));
        }
    }
}

// A new archive the system refuses to take (a full disk; a file size limit of 2 KiB stands in for
// one) names the file it couldn't save, as the other tools do, and leaves nothing behind.
TEST(LottieTools, AFullDiskNamesTheArchiveItCouldntSave) {
    TempFolder folder;
    // Points at random places: some kilobytes that no compression brings under the limit.
    std::mt19937 generator(5);
    nlohmann::json points = nlohmann::json::array();
    // The generator's sequence is fixed by its seed, so each run gets the same points, from 0 to
    // 99.999. One of 100000 equally likely values carries about 16.6 bits, so 2000 of them need
    // roughly 4 KB however well they are packed, twice the limit.
    for (int index = 0; index < 2000; ++index) points.push_back(double(generator() % 100000) / 1000);
    nlohmann::json animation = nlohmann::json::parse(compactAnimation);
    // A braced list of pairs that begin with strings becomes a JSON object, and other lists become
    // arrays. The outermost braces therefore make an array with a single layer in it.
    animation["layers"] = {{{"ty", 3}, {"ks", {{"p", {{"a", 0}, {"k", points}}}}}}};
    const auto source = folder.file("in/anim.json", animation.dump());
    // Going over the limit normally kills a process with SIGXFSZ. Ignoring the signal is inherited
    // by the program, whose write then fails with "File too large", an error it can report. The
    // source is written before this, outside the limit.
    const auto run = runCli({"dotlottie", "--out", (folder / "out").string(), source.string()},
                            "ulimit -f 2; trap '' XFSZ;");
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_TRUE(contains(run.out, "✗ anim.json: Couldn’t save “anim.lottie” (File too large).")) << run.out;
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"in", "in/anim.json"}));
}

}  // namespace
}  // namespace quarrix
