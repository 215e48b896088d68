/*
 * Checks that the options record survives the trip to JSON and back, and that bad input costs as
 * little as possible. The plain tests work on text through toJson and fromJson; the
 * ToolOptionsStore tests go through save and load with two settings files in a temporary folder.
 * Load consults the legacy store just when the standard one holds nothing under toolOptionsKey.
 * The password is left out of the stored form, so round-trip tests clear it in the expected record
 * before comparing. Further tests tie the video preset to its quality and resolution, and hold
 * numbers to their ranges on loading.
 */
#include "catalog/tool_options.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/defaults/defaults.h"
#include "support/temp_folder.h"

namespace quarrix {
namespace {

using Json = nlohmann::json;

// Parsing the text lets tests look up members by name and JSON type. Json::parse throws on
// malformed text, so invalid output from toJson fails the calling test.
Json storedForm(const ToolOptions& options) { return Json::parse(options.toJson()); }

// Values differ from the defaults so that a field lost on the way, or one that falls back to its
// default, shows up as a mismatch. The password stays unset here, because a record holding one
// would not equal its own round trip.
ToolOptions nonDefaultOptions() {
    ToolOptions options;
    options.bgFill = BackgroundFill::White;
    options.convertFormat = ImageFormat::Webp;
    options.convertQuality = 0.42;
    options.resizePixels = 800;
    options.transform = TransformAction::FlipVertical;
    options.renderDPI = 300;
    options.videoResolution = VideoResolution::P720;
    options.audioFormat = AudioFormat::Flac;
    // A space and two accented letters make the path exercise UTF-8 through JSON and the settings
    // file.
    options.customOutputPath = "/home/ana/Exports \u00e9t\u00e9";
    options.outputLocation = OutputLocation::Custom;
    options.theme = AppTheme::Mist;
    options.glassUI = false;
    return options;
}

// The folder must stay the first member: both stores take their paths from it while being
// constructed, and members are destroyed in reverse order, so it also outlives them.
class ToolOptionsStore : public ::testing::Test {
protected:
    testing::TempFolder folder;
    Defaults standard{folder / "quarrix.json"};
    Defaults legacy{folder / "legacy.json", Defaults::Access::ReadWrite};  // writable here to plant data
};

}  // namespace

TEST(ToolOptions, DefaultsAndStoredForm) {
    const ToolOptions options;
    EXPECT_EQ(options.convertQuality, 0.9);
    EXPECT_EQ(options.compressFormat, ImageFormat::Jpg);
    EXPECT_EQ(options.videoPreset, VideoPreset::Balanced);
    EXPECT_EQ(options.audioBitrate, 192);
    EXPECT_FALSE(options.pdfPassword);

    const Json stored = storedForm(options);
    // A new field that always has a value raises this count, so the number has to change together
    // with the record.
    EXPECT_EQ(stored.size(), 48u) << "every field but the three optional strings, which have no value";
    EXPECT_EQ(stored["bgFill"], "transparent");
    EXPECT_EQ(stored["resizeMode"], "longestSide");
    EXPECT_EQ(stored["videoResolution"], "p1080");
    EXPECT_EQ(stored["resizePixels"], 1920);
    // The JSON library treats 1920 and 1920.0 as equal, so the comparison above cannot tell an
    // integer from a fraction; the type needs its own check.
    EXPECT_TRUE(stored["resizePixels"].is_number_integer());
    EXPECT_EQ(stored["convertQuality"], 0.9);
    EXPECT_EQ(stored["keepMetadata"], true);
    EXPECT_FALSE(stored.contains("customOutputPath")) << "no value, no member";
    EXPECT_EQ(ToolOptions::fromJson(options.toJson()), options);
}

TEST(ToolOptions, RoundTripKeepsEveryValueButThePassword) {
    ToolOptions options = nonDefaultOptions();
    options.pdfPassword = "s3cret";
    const std::string text = options.toJson();
    // Searching the raw text finds the password under whatever member name it might be written,
    // while the next check covers the member itself.
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_FALSE(storedForm(options).contains("pdfPassword"));
    ToolOptions expected = options;
    expected.pdfPassword.reset();
    EXPECT_EQ(ToolOptions::fromJson(text), expected);
    // Guards the comparison above: an equality operator that accepted everything would fail here.
    EXPECT_NE(ToolOptions::fromJson(text), ToolOptions());
}

// The bytes ff and fe never occur in valid UTF-8, and the JSON library by default throws when
// asked to write such a string. The path alone is to be dropped, with the other settings still
// written and read back.
TEST(ToolOptions, APathThatIsNotUtf8DoesNotCostTheOtherSettings) {
    ToolOptions options = nonDefaultOptions();
    options.customOutputPath = std::string("/media/old\xff\xfe disk");
    ToolOptions expected = options;
    expected.customOutputPath.reset();
    EXPECT_EQ(ToolOptions::fromJson(options.toJson()), expected);
}

// Each case alters one complete stored object and makes the matching change to the expected
// record. As whole records are compared, a bad member that disturbed its neighbours would fail
// too.
TEST(ToolOptions, DecodesMemberByMember) {
    const Json full = storedForm(nonDefaultOptions());
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::function<void(ToolOptions&)> expectedChange;  // applied to nonDefaultOptions()
    };
    // A member that is missing or has the wrong type takes its default, not a converted value:
    // "300" as text gives 150, and 0 for a flag gives true, not false. Numbers are judged by value
    // instead of notation, so 640.0 is accepted as 640 and 1 as 1.0, but 800.5 is not cut to 800
    // and gives the default 1920.
    const Case cases[] = {
        {"an older record lacking newer members",
         [](Json& j) { j.erase("glassUI"); j.erase("theme"); },
         [](ToolOptions& o) { o.glassUI = true; o.theme = AppTheme::Classic; }},
        {"a theme that no longer exists", [](Json& j) { j["theme"] = "midnight"; },
         [](ToolOptions& o) { o.theme = AppTheme::Classic; }},
        {"an integer stored as text", [](Json& j) { j["renderDPI"] = "300"; },
         [](ToolOptions& o) { o.renderDPI = 150; }},
        {"an enumeration in other letter case", [](Json& j) { j["convertFormat"] = "WEBP"; },
         [](ToolOptions& o) { o.convertFormat = ImageFormat::Png; }},
        {"a flag stored as a number", [](Json& j) { j["glassUI"] = 0; }, [](ToolOptions& o) { o.glassUI = true; }},
        {"a fraction where an integer belongs", [](Json& j) { j["resizePixels"] = 800.5; },
         [](ToolOptions& o) { o.resizePixels = 1920; }},
        {"a whole number written with a point", [](Json& j) { j["resizePixels"] = 640.0; },
         [](ToolOptions& o) { o.resizePixels = 640; }},
        {"an integer where a fraction belongs", [](Json& j) { j["convertQuality"] = 1; },
         [](ToolOptions& o) { o.convertQuality = 1.0; }},
        {"a path of the wrong type", [](Json& j) { j["customOutputPath"] = 12; },
         [](ToolOptions& o) { o.customOutputPath.reset(); }},
        {"an extra member that is no field", [](Json& j) { j["futureSetting"] = true; }, [](ToolOptions&) {}},
        {"a planted password is not read back", [](Json& j) { j["pdfPassword"] = "x"; }, [](ToolOptions&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one change from leaking into the next.
        Json stored = full;
        c.change(stored);
        ToolOptions expected = nonDefaultOptions();
        c.expectedChange(expected);
        EXPECT_EQ(ToolOptions::fromJson(stored.dump()), expected);
    }
}

// Covers text that does not parse, text cut off in the middle, bytes that are not UTF-8, and valid
// JSON whose top level is an array, string or null. An exception escaping from fromJson would fail
// the test, so the defaults have to come back as an ordinary return value.
TEST(ToolOptions, DataThatIsNoObjectGivesTheDefaults) {
    for (const char* text : {"", "not json", "[1, 2]", "\"text\"", "null", "{\"bgFill\": ", "\xff\xfe"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ToolOptions::fromJson(text), ToolOptions());
    }
}

// The link works in both directions: applyVideoPreset writes the quality and resolution of a
// preset, and setVideo works out the preset from the resulting values. Custom has no values of its
// own, so applying it changes only the label.
TEST(ToolOptions, VideoPresetAndSettingsStayInStep) {
    ToolOptions options;
    options.applyVideoPreset(VideoPreset::Smaller);
    EXPECT_EQ(options.videoQuality, 0.3);
    EXPECT_EQ(options.videoResolution, VideoResolution::P720);
    options.applyVideoPreset(VideoPreset::Custom);
    EXPECT_EQ(options.videoPreset, VideoPreset::Custom);
    EXPECT_EQ(options.videoQuality, 0.3) << "custom keeps the values";
    EXPECT_EQ(options.videoResolution, VideoResolution::P720);

    // An empty quality or resolution means that setVideo is not given that value and must keep the
    // starting one.
    struct Case {
        const char* name;
        double startQuality;
        VideoResolution startResolution;
        std::optional<double> quality;
        std::optional<VideoResolution> resolution;
        VideoPreset expected;
    };
    // The rows imply Smaller as 0.3 with P720, Balanced as 0.55 with P1080 and High as 0.85 with
    // Original. Both values must fit: 0.3 with P480 is Custom. Quality has a small tolerance, so
    // 0.5504, which is 0.0004 from 0.55, still counts as Balanced, while 0.6 does not.
    const Case cases[] = {
        {"exact balanced quality", 0.3, VideoResolution::P1080, 0.55, std::nullopt, VideoPreset::Balanced},
        {"quality within a thousandth", 0.3, VideoResolution::P1080, 0.5504, std::nullopt, VideoPreset::Balanced},
        {"quality off the presets", 0.55, VideoResolution::P1080, 0.6, std::nullopt, VideoPreset::Custom},
        {"resolution alone completes high", 0.85, VideoResolution::P720, std::nullopt, VideoResolution::Original,
         VideoPreset::High},
        {"resolution off the preset", 0.3, VideoResolution::P720, std::nullopt, VideoResolution::P480,
         VideoPreset::Custom},
        {"both given, smaller", 0.9, VideoResolution::Original, 0.3, VideoResolution::P720, VideoPreset::Smaller},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolOptions o;
        o.videoQuality = c.startQuality;
        o.videoResolution = c.startResolution;
        o.setVideo(c.quality, c.resolution);
        EXPECT_EQ(o.videoPreset, c.expected);
        // The given quality is kept as it is and not snapped to the preset: 0.5504 stays 0.5504
        // although the label becomes Balanced.
        EXPECT_EQ(o.videoQuality, c.quality.value_or(c.startQuality));
        EXPECT_EQ(o.videoResolution, c.resolution.value_or(c.startResolution));
    }
}

TEST_F(ToolOptionsStore, NothingStoredGivesTheDefaults) {
    EXPECT_EQ(ToolOptions::load(standard, legacy), ToolOptions());
}

TEST_F(ToolOptionsStore, SaveThenLoadAndThePasswordStaysInMemory) {
    ToolOptions options = nonDefaultOptions();
    options.pdfPassword = "s3cret";
    options.save(standard);
    EXPECT_EQ(options.pdfPassword, "s3cret") << "the live record keeps its password";
    // Reads the file's raw text, so the password would be found wherever in the file it stood.
    EXPECT_EQ(testing::readFile(standard.file()).find("s3cret"), std::string::npos);
    ToolOptions expected = options;
    expected.pdfPassword.reset();
    EXPECT_EQ(ToolOptions::load(standard, legacy), expected);
}

// The steps build on each other: the standard store is first empty, then holds an unusable value,
// then a proper record. The legacy data stays in place throughout, so a wrong fallback would
// return its non-default values.
TEST_F(ToolOptionsStore, LegacySuiteOnlyWhenNothingIsStored) {
    legacy.setValue(toolOptionsKey, storedForm(nonDefaultOptions()));
    EXPECT_EQ(ToolOptions::load(standard, legacy), nonDefaultOptions());

    // An array is valid JSON but no options record. Its mere presence under the key rules out the
    // legacy store, so the result is the defaults.
    standard.setValue(toolOptionsKey, Json::array({1, 2}));
    EXPECT_EQ(ToolOptions::load(standard, legacy), ToolOptions()) << "stored but unreadable: no fallback";

    ToolOptions mine;
    mine.theme = AppTheme::Pearl;
    mine.save(standard);
    EXPECT_EQ(ToolOptions::load(standard, legacy), mine);
}

// The legacy record is planted so that a fallback would be noticed. A settings file that cannot be
// parsed must not be taken for one that holds nothing.
TEST_F(ToolOptionsStore, DamagedSettingsFileGivesTheDefaults) {
    legacy.setValue(toolOptionsKey, storedForm(nonDefaultOptions()));
    folder.file("quarrix.json", "{ this is not json");
    EXPECT_EQ(ToolOptions::load(standard, legacy), ToolOptions());
}

// Ties the range table to the record: an integer field added without a table entry makes the two
// counts differ.
TEST(ToolOptions, EveryWholeNumberFieldHasOneRangeThatHoldsItsDefault) {
    const ToolOptions defaults;
    const Json stored = storedForm(defaults);
    std::size_t integers = 0;
    // The comparison yields a bool, which adds 1 for each member stored as an integer.
    for (const auto& [name, value] : stored.items()) integers += value.is_number_integer();
    EXPECT_EQ(wholeNumberFields().size(), integers);
    for (const auto& field : wholeNumberFields()) {
        SCOPED_TRACE(std::string(field.name));
        EXPECT_EQ(stored[std::string(field.name)], defaults.*field.member);
        // Comparing addresses shows that the lookup returns the table's own entry. If two entries
        // named the same member, one of them would fail here, which gives each field a single
        // range.
        EXPECT_EQ(&wholeNumberField(field.member), &field);
        // The default must itself be an allowed choice, or loading an untouched record would
        // change it.
        EXPECT_EQ(field.nearestChoice(defaults.*field.member), defaults.*field.member);
    }
}

TEST_F(ToolOptionsStore, OutOfRangeValuesOfAHandEditedFileAreClampedWhenLoaded) {
    struct Case {
        const char* member;
        Json stored;
        Json loaded;
    };
    // Plain ranges clamp to the nearer end, as 99999 becomes 30000. Fields with fixed choices take
    // the closest one: 200 for renderDPI is 50 from 150 and 100 from 300, so it gives 150. The
    // values of nine quintillion fit in 64 bits but not in 32, so they must be limited before
    // being narrowed to an int. Enumerations can be limited per field: pdfRotate turns a flip into
    // rotateRight, while transform keeps it.
    const Case cases[] = {
        {"resizePixels", 0, 1},
        {"resizePixels", 99999, 30000},
        {"resizePercent", -5, 1},
        {"compressMaxSide", 10, 16},
        {"gifWidth", 0, 16},
        {"gifWidth", 9000000000000000000, 4096},
        {"renderDPI", 0, 72},
        {"renderDPI", 200, 150},
        {"renderDPI", 600, 300},
        {"svgScale", 0, 1},
        {"svgScale", 9, 4},
        {"vectorColors", 10, 8},  // a tie takes the smaller choice
        {"vectorColors", 100, 16},
        {"gifFPS", 30, 24},
        {"lottiePrecision", 0, 1},
        {"audioBitrate", 200, 192},
        {"audioBitrate", -9000000000000000000, 128},
        {"convertQuality", 0, 0.1},
        {"videoQuality", 7.5, 1.0},
        {"pdfRotate", "flipHorizontal", "rotateRight"},
        {"pdfRotate", "rotate180", "rotate180"},
        {"transform", "flipVertical", "flipVertical"},  // the image tool offers the flips
        {"compressFormat", "png", "png"},                // the engines write any format
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.stored.dump());
        Json stored = storedForm(ToolOptions());
        stored[c.member] = c.stored;
        standard.setValue(toolOptionsKey, stored);
        const Json loaded = storedForm(ToolOptions::load(standard, legacy));
        EXPECT_EQ(loaded[c.member], c.loaded);
        Json others = loaded;
        // Putting the unclamped value back makes the two objects equal only if loading left the
        // other members alone.
        others[c.member] = stored[c.member];
        EXPECT_EQ(others, stored) << "no other field changes";
    }
}

// Without arguments, save and load find their file through XDG_CONFIG_HOME, so the variable has to
// point into the temporary folder before the first call.
TEST_F(ToolOptionsStore, LoadAndSaveUseTheConfigFolder) {
    ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
    ToolOptions options;
    // 4 is the upper limit of svgScale, so loading returns it unchanged.
    options.svgScale = 4;
    options.save();
    EXPECT_TRUE(std::filesystem::exists(folder / "quarrix" / "quarrix.json"));
    EXPECT_EQ(ToolOptions::load(), options);
}

}  // namespace quarrix
