// .lottie archives: packing, unpacking, optimising inside, names, and hostile archives.
#include "convert/documents/lottie/lottie_ops.h"

#include "catalog/lottie_error.h"
#include "catalog/tool_error.h"
#include "platform/zip/zip_archive.h"
#include "support/patterned_picture.h"
#include "support/temp_folder.h"
#include "support/zip_builder.h"

#include <gtest/gtest.h>

#include <map>

namespace quarrix::LottieOps {
namespace {

using testing::TempFolder;
using testing::ZipBuilder;

// Runs pack, unpack and optimize on archives in temporary folders and compares the entries and
// JSON that come out. The archives come from pack itself or from ZipBuilder, which lets a test
// choose entry names, entry types and declared sizes. filesIn reads a finished archive back by
// name, so those checks do not depend on the order of its entries. Where unpack writes files, an
// OutputPlanner is handed in and the returned paths show which names it gave. Tests of refused or
// stopped work also look at the output folder, because an exception alone does not show what was
// left on disk.
constexpr const char* minimalAnimation = R"({"v":"5.7","fr":30,"ip":0,"op":10,"w":10,"h":10,"layers":[]})";

// The files of an archive by name; folders left out.
std::map<std::string, std::string> filesIn(const std::filesystem::path& archive) {
    // The map sorts by name, which the exact name lists below rely on. emplace keeps the first of
    // two entries with the same name, so a duplicate in an archive would not show up here.
    std::map<std::string, std::string> files;
    // The reference is not const so that the data can be moved into the map instead of copied.
    for (auto& entry : zip::readArchive(archive))
        if (!entry.isFolder) files.emplace(entry.name, std::move(entry.data));
    return files;
}

TEST(DotLottiePack, PicturesBecomeFilesBesideTheAnimation) {
    TempFolder folder;
    const std::string png = "\x89PNG fake bytes";
    const std::string gif = "GIF89a fake";
    Json animation = Json::parse(minimalAnimation);
    // One asset for each path through pack, by index: 0 is a plain picture, 1 has an id with
    // characters unfit for a file name, 2 has an id with nothing usable in it, 3 repeats the id of
    // 0, 4 has data that does not decode, and 5 holds layers and no picture.
    animation["assets"] = Json::array({
        {{"id", "pic"}, {"w", 10}, {"h", 10}, {"u", ""}, {"p", "data:image/png;base64," + encodeBase64(png)}, {"e", 1}},
        {{"id", "img/1:x"}, {"p", "data:image/gif;base64," + encodeBase64(gif)}},
        {{"id", " . "}, {"p", "data:image/jpeg;base64," + encodeBase64("jpeg")}},
        {{"id", "pic"}, {"p", "data:image/png;base64," + encodeBase64("second")}},
        {{"id", "broken"}, {"p", "data:image/png;base64,%%%%"}},
        {{"id", "comp"}, {"layers", Json::array()}},
    });
    // The animation id comes from the file name without its extension. The space and both brackets
    // each turn into one underscore, so "My anim (1)" becomes "My_anim__1_".
    const auto source = folder.file("My anim (1).json", serialize(animation));
    pack(source, folder / "out.lottie");

    const auto files = filesIn(folder / "out.lottie");
    std::vector<std::string> names;
    for (const auto& [name, data] : files) names.push_back(name);
    // The list is in the map's byte order, where "pic.png" comes before "pic_2.png" because "."
    // sorts before "_". Comparing the whole list also shows that assets 4 and 5 produced no file.
    // The id " . " falls back to "image_2", the asset's zero-based index, and image/jpeg gets the
    // extension "jpg".
    EXPECT_EQ(names, (std::vector<std::string>{"animations/My_anim__1_.json", "images/image_2.jpg",
                                               "images/img_1_x.gif", "images/pic.png", "images/pic_2.png",
                                               "manifest.json"}));
    EXPECT_EQ(files.at("images/pic.png"), png);
    EXPECT_EQ(files.at("images/img_1_x.gif"), gif);
    // The second "pic" gets a suffix, so it cannot replace the bytes of the first.
    EXPECT_EQ(files.at("images/pic_2.png"), "second");

    const Json manifest = Json::parse(files.at("manifest.json"));
    // The manifest's "id" has to equal the file name under animations/ without ".json", since
    // unpacking takes its order from these ids.
    EXPECT_EQ(manifest, Json::parse(R"({"version":"1","generator":"Quarrix","author":"Quarrix","revision":1,
        "animations":[{"id":"My_anim__1_","speed":1,"loop":true,"autoplay":true,"direction":1,"playMode":"normal"}]})"));

    const Json packed = Json::parse(files.at("animations/My_anim__1_.json"));
    // The data URI is swapped for a bare file name, "u" for the folder and "e" for 0, while the
    // remaining keys keep their values.
    EXPECT_EQ(packed["assets"][0], Json::parse(R"({"id":"pic","w":10,"h":10,"u":"/images/","p":"pic.png","e":0})"));
    EXPECT_EQ(packed["assets"][3]["p"], "pic_2.png");
    EXPECT_EQ(packed["assets"][4], animation["assets"][4]);  // not base64: left inline

    // Unpacking gives every picture back inline, with its real type.
    OutputPlanner planner{ToolOptions{}};
    // With a single animation in the archive the output is named after the base alone, without the
    // animation's id.
    const auto outputs = unpack(folder / "out.lottie", folder.path(), "Back", planner);
    // This is an ASSERT because outputs[0] is read next and must exist.
    ASSERT_EQ(outputs, std::vector<std::filesystem::path>{folder / "Back.json"});
    const Json back = Json::parse(testing::readFile(outputs[0]));
    // Only the first four assets became files. Asset 0 had "u" and "e" from the start, whereas
    // assets 1 to 3 gain them on the way back. Asset 2 shows that ".jpg" turns into image/jpeg
    // again, matching the original URI.
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back["assets"][i]["p"], animation["assets"][i]["p"]);
        EXPECT_EQ(back["assets"][i]["u"], "");
        EXPECT_EQ(back["assets"][i]["e"], 1);
    }
    EXPECT_EQ(back["layers"], animation["layers"]);
}

TEST(DotLottiePack, RefusesWhatIsNotAnAnimation) {
    TempFolder folder;
    try {
        // The text is valid JSON and has "layers", but lacks "fr", "op", "w" and "h", so
        // recognition fails rather than parsing.
        pack(folder.file("data.json", R"({"layers":[]})"), folder / "data.lottie");
        ADD_FAILURE();
    } catch (const LottieError& error) {
        // The exception is caught by hand because EXPECT_THROW would check its type but not its
        // kind.
        EXPECT_EQ(error.kind(), LottieError::Kind::NotLottie);
    }
    // A refused source must not leave an archive behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(folder / "data.lottie"));
}

TEST(DotLottieUnpack, AnimationsFollowTheManifestAndAreNamedAfterTheBase) {
    TempFolder folder;
    const std::string manifest = R"({"animations":[{"id":"a"},{"id":"b"}]})";
    // The entries are added as b, c, a, so archive order alone cannot give the expected a, b, c.
    // The manifest lists a and b; c is missing from it but is still unpacked, after the listed
    // ones. The text file and the JSON in a deeper folder are passed over.
    const auto archive = ZipBuilder()
                             .add("manifest.json", manifest)
                             .add("animations/b.json", minimalAnimation)
                             .add("animations/c.json", minimalAnimation)
                             .add("animations/a.json", minimalAnimation)
                             .add("animations/notes.txt", "ignored")
                             .add("animations/deeper/d.json", minimalAnimation)
                             .write(folder / "Intro.lottie");
    OutputPlanner planner{ToolOptions{}};
    const auto outputs = unpack(archive, folder.folder("out"), "Intro", planner);
    // With more than one animation, each file is named base, en dash, id, which keeps the names
    // apart.
    EXPECT_EQ(outputs, (std::vector<std::filesystem::path>{folder / "out/Intro – a.json", folder / "out/Intro – b.json",
                                                           folder / "out/Intro – c.json"}));
    // The constant is already compact JSON, so the output can be compared byte for byte.
    EXPECT_EQ(testing::readFile(outputs[0]), minimalAnimation);
}

TEST(DotLottieUnpack, ShortFolderNamesAndPictureLookups) {
    TempFolder folder;
    Json animation = Json::parse(minimalAnimation);
    // Asset 1 names a picture that exists under i/. Assets 2 and 3 carry a path in "p", and
    // although pic.png and x/y.png are both in the archive, they must not be picked up. Asset 4
    // names a file that is not there. Assets 5 and 6 test an upper-case extension and the longer
    // spelling "jpeg".
    animation["assets"] = Json::parse(R"([{"id":"1","u":"/i/","p":"pic.png","e":0},{"id":"2","p":"../pic.png"},
        {"id":"3","p":"x/y.png"},{"id":"4","p":"missing.png"},{"id":"5","p":"PIC.WEBP"},{"id":"6","p":"photo.jpeg"}])");
    // There is no manifest here, and the animation is still found in the short folder a/.
    const auto archive = ZipBuilder()
                             .add("a/only.json", serialize(animation))
                             .add("i/pic.png", "png")
                             .add("i/PIC.WEBP", "webp")
                             .add("i/photo.jpeg", "jpeg")
                             .add("x/y.png", "never read")
                             .add("pic.png", "never read either")
                             .write(folder / "Intro.lottie");
    // Takes the name unpack would choose first, so the planner has to move on to "Intro 2.json".
    folder.file("Intro.json", "taken");
    OutputPlanner planner{ToolOptions{}};
    const auto outputs = unpack(archive, folder.path(), "Intro", planner);
    ASSERT_EQ(outputs, std::vector<std::filesystem::path>{folder / "Intro 2.json"});
    const Json assets = Json::parse(testing::readFile(outputs[0]))["assets"];
    // The entry's bytes are just the text "png", whose base64 is "cG5n", so the MIME type follows
    // the file name and not the content.
    EXPECT_EQ(assets[0], Json::parse(R"({"id":"1","u":"","p":"data:image/png;base64,cG5n","e":1})"));
    // References that cannot be resolved stay exactly as they were, and the rest of the animation
    // is still unpacked.
    for (int i = 1; i < 4; ++i) EXPECT_EQ(assets[i], animation["assets"][i]) << i;
    EXPECT_EQ(assets[4]["p"], "data:image/webp;base64," + encodeBase64("webp"));
    EXPECT_EQ(assets[5]["p"], "data:image/jpeg;base64," + encodeBase64("jpeg"));
    EXPECT_EQ(testing::readFile(folder / "Intro.json"), "taken");
}

TEST(DotLottieUnpack, BrokenAndHostileArchivesFailCleanly) {
    // The bytes are the whole archive file, and the message must match the exception text exactly,
    // including the style of its quotes.
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const std::string animation = minimalAnimation;
    // The first case fails on opening the file, the next two on finding no animation, three more
    // on a single bad entry, and the last two on an animation's content. "climbs out" also holds a
    // good animation, which shows that one bad name rejects the whole archive. "10 GB declared"
    // holds a few bytes and merely claims 10,000,000,000, so the claimed size is enough for
    // refusal. The last message names "a.json" without its folder.
    const Case cases[] = {
        {"text file", "not a zip", "Couldn't read or write the archive (not a ZIP archive)"},
        {"no animations folder", ZipBuilder().add("manifest.json", "{}").add("x.json", animation).bytes(),
         "Not a valid .lottie file (no animations inside)"},
        {"no JSON inside", ZipBuilder().add("animations/readme.txt", "hi").bytes(),
         "Not a valid .lottie file (no animations inside)"},
        {"symbolic link", ZipBuilder().add("animations/a.json", "/etc/passwd", ZipBuilder::symbolicLink).bytes(),
         "Couldn't read or write the archive (it holds a link or a special file)"},
        {"climbs out", ZipBuilder().add("animations/a.json", animation).add("../../evil.json", animation).bytes(),
         "Couldn't read or write the archive (it holds a file name outside the archive)"},
        {"10 GB declared", ZipBuilder().add("animations/a.json", animation, ZipBuilder::regularFile, 10'000'000'000ull).bytes(),
         "Couldn't read or write the archive (its contents are too large)"},
        {"not an animation inside", ZipBuilder().add("animations/a.json", "{\"layers\":[]}").bytes(),
         "Not a Lottie animation"},
        {"not JSON inside", ZipBuilder().add("animations/a.json", "{oops").bytes(), "Couldn’t read “a.json”."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps leftovers of one from affecting the emptiness checks of
        // the next.
        TempFolder folder;
        const auto archive = folder.file("in.lottie", c.bytes);
        const auto output = folder.folder("out");
        OutputPlanner planner{ToolOptions{}};
        try {
            unpack(archive, output, "in", planner);
            ADD_FAILURE() << "unpacked";
        } catch (const std::exception& error) {
            // The cases may throw different exception types, so the catch is for std::exception
            // and just the text is compared.
            EXPECT_STREQ(error.what(), c.message);
        }
        // Checked before optimize runs, so that a leftover can be traced to the right call.
        EXPECT_TRUE(std::filesystem::is_empty(output));
        try {
            // The same bytes go through the second entry point, which must refuse them with the
            // same message. Its target lies in the watched folder, so a partly written archive
            // would be noticed below.
            optimize(archive, output / "in-optimized.lottie", ToolOptions{});
            ADD_FAILURE() << "optimised";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_TRUE(std::filesystem::is_empty(output));
    }
}

TEST(DotLottieUnpack, AStoppedJobEndsBetweenAnimations) {
    TempFolder folder;
    const auto archive = ZipBuilder()
                             .add("animations/a.json", minimalAnimation)
                             .add("animations/b.json", minimalAnimation)
                             .write(folder / "in.lottie");
    JobControl control;
    OutputPlanner planner{ToolOptions{}};
    std::vector<double> fractions;
    // Cancelling from inside the progress callback makes the moment of the stop predictable: it
    // runs after the first animation is done and before the second begins.
    const auto stopAfterFirst = [&](double fraction) {
        fractions.push_back(fraction);
        control.cancel();
    };
    const auto output = folder.folder("out");
    EXPECT_THROW(unpack(archive, output, "in", planner, &control, stopAfterFirst), ToolError);
    // One of two animations gives 1 / 2 = 0.5. A second entry would mean that work went on after
    // the cancel.
    EXPECT_EQ(fractions, std::vector<double>{0.5});
    // The first animation was written and is recorded for clean-up by the job.
    EXPECT_EQ(folder.entries("out"), std::vector<std::string>{"in – a.json"});
    // The control is still cancelled, so optimize has to stop as well, and without creating its
    // output.
    EXPECT_THROW(optimize(archive, output / "in-optimized.lottie", ToolOptions{}, &control), ToolError);
    EXPECT_FALSE(std::filesystem::exists(output / "in-optimized.lottie"));
}

TEST(DotLottieOptimize, PicturesTurnedJpegAreRenamedEverywhere) {
    TempFolder folder;
    const std::string opaque = testing::patternedPicture(128, 128, false, image::Codec::Png);
    Json animation = Json::parse(minimalAnimation);
    // Layers point to assets by "id" and not by file name, so renaming a picture changes "p"
    // alone.
    animation["layers"] = Json::parse(R"([{"ty":2,"refId":"img_0","nm":"Picture","ind":1},{"ty":2,"refId":"a","ind":2}])");
    animation["assets"] = Json::parse(R"([{"id":"img_0","u":"/images/","p":"img_0.png","e":0},
                                          {"id":"a","u":"/images/","p":"a.png","e":0}])");
    // Both animations use the same two pictures, so a rename has to reach both, including
    // second.json, which the manifest does not list. images/a.jpg already exists, which means the
    // JPEG made from a.png cannot simply take that name.
    const auto source = ZipBuilder()
                            .add("manifest.json", R"({"animations":[{"id":"first"}]})")
                            .add("animations/first.json", serialize(animation))
                            .add("animations/second.json", serialize(animation))
                            .add("images/img_0.png", opaque)
                            .add("images/a.png", opaque)
                            .add("images/a.jpg", "another picture")
                            .add("images/notes.txt", "not a picture")
                            .add("themes/dark.json", "{ \"kept\": 1.23456 }")
                            .write(folder / "anim.lottie");
    ToolOptions options;
    options.lottieStripNames = true;
    optimize(source, folder / "anim-optimized.lottie", options);

    const auto files = filesIn(folder / "anim-optimized.lottie");
    // The old entry must go when the picture gets its new name, or the archive would carry both.
    EXPECT_FALSE(files.contains("images/img_0.png"));
    ASSERT_TRUE(files.contains("images/img_0.jpg"));
    EXPECT_LT(files.at("images/img_0.jpg").size(), opaque.size());
    EXPECT_EQ(files.at("images/a.jpg"), "another picture");
    // "a.jpg" is taken, so the converted a.png becomes "a_2.jpg" and the unrelated picture keeps
    // its bytes.
    EXPECT_TRUE(files.contains("images/a_2.jpg"));
    EXPECT_EQ(files.at("images/notes.txt"), "not a picture");
    // The spaces and the long decimal would change if this JSON were compacted or rounded like an
    // animation, so equality shows it was copied as it stood.
    EXPECT_EQ(files.at("themes/dark.json"), "{ \"kept\": 1.23456 }");
    EXPECT_EQ(files.at("manifest.json"), R"({"animations":[{"id":"first"}]})");
    for (const char* name : {"animations/first.json", "animations/second.json"}) {
        SCOPED_TRACE(name);
        const Json optimizedAnimation = Json::parse(files.at(name));
        EXPECT_EQ(optimizedAnimation["assets"][0]["p"], "img_0.jpg");
        EXPECT_EQ(optimizedAnimation["assets"][1]["p"], "a_2.jpg");
        EXPECT_FALSE(optimizedAnimation["layers"][0].contains("nm"));
    }

    // Pictures are left alone when asked.
    options.lottieCompressImages = false;
    // Uses the same source again with a new target; name stripping stays on, so just the picture
    // setting differs.
    optimize(source, folder / "kept.lottie", options);
    EXPECT_EQ(filesIn(folder / "kept.lottie").at("images/img_0.png"), opaque);
}

TEST(DotLottieNames, AnimationIdsAndPictureFileNames) {
    struct IdCase {
        const char* name;
        const char* expected;
    };
    // Each unsuitable character becomes one underscore, so "..." gives three. Hyphens and letters
    // beyond ASCII stay, and an empty name gets a fixed fallback.
    const IdCase ids[] = {{"My anim (1)", "My_anim__1_"}, {"...", "___"}, {"", "animation"},
                          {"Grüße-日本_x", "Grüße-日本_x"}, {"a.b", "a_b"}};
    for (const auto& c : ids) EXPECT_EQ(animationID(c.name), c.expected) << c.name;

    struct NameCase {
        const char* name;
        std::optional<std::string> id;
        std::string expected;
    };
    // In "../../etc" the two ".." and two "/" leave four underscores. An id of dots and spaces
    // alone counts as no id and takes the caller's fallback. The limit is 100 characters, not
    // bytes: 99 "x" and one "é" fit although they take 101 bytes in UTF-8, and the cut never
    // splits a character.
    const NameCase names[] = {
        {"separators", "img/1:x", "img_1_x"},
        {"climbing", "../../etc", "____etc"},
        {"only dots and spaces", " . ", "image_3"},
        {"no id", std::nullopt, "image_3"},
        {"backslash and control", std::string("a\\b\x01"), "a_b_"},
        {"150 characters", std::string(150, 'x'), std::string(100, 'x')},
        {"whole characters", std::string(99, 'x') + "éé", std::string(99, 'x') + "é"},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.name);
        // The string_view points into the names array, which outlives the call. An absent id is
        // passed as nullopt and not as an empty string.
        EXPECT_EQ(safeFileName(c.id ? std::optional<std::string_view>(*c.id) : std::nullopt, "image_3"), c.expected);
    }
}

}  // namespace
}  // namespace quarrix::LottieOps
