// Optimising one animation: recognition, unused assets, cleaning, rounding and pictures.
#include "convert/documents/lottie/lottie_ops.h"

#include "platform/image/image_decoder.h"
#include "platform/image/image_encoder.h"
#include "support/patterned_picture.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace quarrix::LottieOps {
namespace {

using testing::TempFolder;

// Tests the steps of optimising an animation one at a time on small JSON literals, then the whole
// run on files. Recognition decides whether a document is accepted at all. clean,
// removeUnusedAssets and rounded return a new document, while recompressEmbeddedPictures changes
// the one it is given. The order of the steps matters in optimized(): unused assets are worked out
// while hidden layers are still present. The expected values are mostly whole JSON fragments, so
// an extra or missing key fails as well.
Json json(const char* text) { return Json::parse(text); }

TEST(LottieRecognition, NeedsLayersAndTheFourRootKeys) {
    // For the four root keys presence is enough, so a null "fr" and a text "w" pass. "layers" has
    // to be an array, and the root has to be an object.
    EXPECT_TRUE(isLottie(json(R"({"layers":[],"fr":null,"op":1,"w":"x","h":2})")));
    EXPECT_FALSE(isLottie(json(R"({"layers":[],"fr":30,"w":1,"h":2})")));    // no "op"
    EXPECT_FALSE(isLottie(json(R"({"layers":{},"fr":30,"op":1,"w":1,"h":2})")));
    EXPECT_FALSE(isLottie(json(R"([{"layers":[],"fr":30,"op":1,"w":1,"h":2}])")));

    TempFolder folder;
    // The extension decides for .lottie, in any letter case and without looking at the content. A
    // .json file is judged by what it holds.
    EXPECT_TRUE(isLottieFile(folder.file("x.LOTTIE", "anything at all")));
    EXPECT_TRUE(isLottieFile(folder.file("a.json", R"({"layers":[],"fr":30,"op":1,"w":1,"h":2})")));
    EXPECT_FALSE(isLottieFile(folder.file("b.json", R"({"layers":[],"fr":30,"w":1,"h":2})")));
    // Broken and missing files answer false instead of throwing, so a caller can ask about any
    // path.
    EXPECT_FALSE(isLottieFile(folder.file("c.json", "{broken")));
    EXPECT_FALSE(isLottieFile(folder / "missing.json"));
}

TEST(LottieCleaning, NamesAndEditorKeysGoUnlessThereAreExpressions) {
    const Json animation = json(R"({"nm":"root","mn":"m","layers":[
        {"nm":"L","mn":"ADBE","ix":1,"hd":false,"shapes":[{"nm":"S","ix":2,"ty":"fl"}]}]})");
    const Json stripped = clean(animation, {true, false});
    // The root keeps its "nm" but loses its "mn", while inside layers and shapes both go along
    // with "ix". "hd":false is dropped too.
    EXPECT_EQ(stripped, json(R"({"nm":"root","layers":[{"shapes":[{"ty":"fl"}]}]})"));

    Json expressive = animation;
    // Text under "x" is what counts as an expression. Expressions can refer to layers and
    // properties by name or index, so removing those could break them.
    expressive["layers"][0]["ks"] = json(R"({"r":{"x":"time*10"}})");
    ASSERT_TRUE(hasExpressions(expressive));
    // What optimized() passes when it finds an expression: names and indexes stay.
    const Json kept = clean(expressive, {false, true});
    EXPECT_EQ(kept["layers"][0]["nm"], "L");
    EXPECT_EQ(kept["layers"][0]["ix"], 1);
    EXPECT_EQ(kept["mn"], "m");
    // Dropping "hd":false does not depend on the name settings, so it happens here too.
    EXPECT_FALSE(kept["layers"][0].contains("hd"));
    // Numbers under "x" (easing handles) are no expression.
    EXPECT_FALSE(hasExpressions(json(R"({"k":[{"i":{"x":[0.5],"y":[1]}}]})")));
}

TEST(LottieCleaning, HiddenLayersGoUnlessSomethingDependsOnThem) {
    struct Case {
        const char* name;
        const char* layers;
        std::vector<int> kept;  // the "ind" of the layers that stay
    };
    // A hidden layer stays if another layer names it as parent, if its own "td" is not zero, or if
    // the layer right after it in the list has "tt". Position matters for the last rule: a layer
    // before it with "tt" does not save it. A parent of 1.7 is cut to 1 and so keeps the layer
    // with "ind" 1. "hd" may be a number, where 1 hides and 0 does not.
    const Case cases[] = {
        {"hidden layer goes", R"([{"ind":1,"hd":true},{"ind":2}])", {2}},
        {"hidden as a number", R"([{"ind":1,"hd":1},{"ind":2,"hd":0}])", {2}},
        {"parent of another layer", R"([{"ind":1,"hd":true},{"ind":2,"parent":1}])", {1, 2}},
        {"parent by a fractional number", R"([{"ind":1,"hd":true},{"ind":2,"parent":1.7}])", {1, 2}},
        {"its own matte flag", R"([{"ind":1,"hd":true,"td":1},{"ind":2}])", {1, 2}},
        {"matte flag zero", R"([{"ind":1,"hd":true,"td":0},{"ind":2}])", {2}},
        {"the next layer uses it as matte", R"([{"ind":1,"hd":true},{"ind":2,"tt":1}])", {1, 2}},
        {"the previous layer's matte use does not protect", R"([{"ind":1,"tt":1},{"ind":2,"hd":true}])", {1}},
        {"a hidden last layer", R"([{"ind":1},{"ind":2,"hd":true}])", {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json animation = {{"layers", json(c.layers)}};
        // Default options are enough, since removing hidden layers is not tied to stripping names.
        const Json cleaned = clean(animation, {});
        std::vector<int> kept;
        for (const auto& layer : cleaned["layers"]) kept.push_back(layer["ind"].get<int>());
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(LottieCleaning, HiddenShapesAlwaysGoButPicturesAreLeftAlone) {
    const Json animation = json(R"({"layers":[{"shapes":[{"ty":"gr","hd":true},{"ty":"gr","it":[
        {"ty":"el","hd":true},{"ty":"fl","hd":false}]}]}],"assets":[{"id":"i","p":"data:image/png;base64,AAAA","nm":"x"}]})");
    const Json cleaned = clean(animation, {true, false});
    // Hidden shapes go at both depths, at the top of the list and inside a group's "it". The group
    // itself stays.
    EXPECT_EQ(cleaned["layers"][0]["shapes"], json(R"([{"ty":"gr","it":[{"ty":"fl"}]}])"));
    // The asset loses its "nm" like other objects, but its picture data must come through
    // unchanged.
    EXPECT_EQ(cleaned["assets"][0], json(R"({"id":"i","p":"data:image/png;base64,AAAA"})"));
}

TEST(LottieAssets, UnreferencedAssetsGoPrecompositionsAreFollowed) {
    // The search starts at the root layers and reaches comp and loop, then pic through comp. comp
    // and loop refer to themselves, so the walk must not enter an asset twice or it would never
    // end. pic2 goes because its one user, unusedComp, is itself unused. Assets without a text id
    // cannot be matched to a reference and are kept.
    const Json animation = json(R"({"layers":[{"refId":"comp"},{"refId":"loop"}],"assets":[
        {"id":"comp","layers":[{"refId":"pic"},{"refId":"comp"}]},
        {"id":"pic","p":"a.png"},
        {"id":"unused","p":"b.png"},
        {"id":"unusedComp","layers":[{"refId":"pic2"}]},
        {"id":"pic2","p":"c.png"},
        {"id":"loop","layers":[{"refId":"loop"}]},
        {"p":"no id"}, {"id":7}, {}]})");
    const Json result = removeUnusedAssets(animation);
    std::vector<Json> ids;
    // A missing "id" is read as null, which is why the expected list holds two nullptr entries.
    for (const auto& asset : result["assets"]) ids.push_back(asset.value("id", Json()));
    EXPECT_EQ(ids, (std::vector<Json>{"comp", "pic", "loop", nullptr, 7, nullptr}));
}

TEST(LottieAssets, AssetOfARemovedHiddenLayerStays) {
    // Assets are decided before hidden layers go.
    ToolOptions options;
    const Json animation = json(R"({"layers":[{"ind":1,"hd":true,"refId":"comp"},{"ind":2}],"fr":30,"op":1,"w":1,"h":1,
        "assets":[{"id":"comp","layers":[]}],"meta":{"g":"editor"}})");
    // The comp asset is used by the hidden layer alone. The layer goes and the asset stays,
    // because usage was taken from the animation as it came in.
    const Json result = optimized(animation, options);
    EXPECT_EQ(result["layers"].size(), 1u);
    EXPECT_EQ(result["assets"].size(), 1u);
    EXPECT_FALSE(result.contains("meta"));
}

TEST(LottieRounding, HalfAwayFromZeroWithinTheClampedPrecision) {
    struct Case {
        const char* name;
        double value;
        int precision;
        double expected;
    };
    // 0.125 and 2.5 are exact in binary, so they are true ties; rounding half to even would give
    // 0.12 and 2 instead. Precision is held between 0 and 6, so 9 turns 1.23456789 into 1.234568.
    // 1e20 does not fit a 64-bit integer and must still come back unchanged.
    const Case cases[] = {
        {"0.125 at 2", 0.125, 2, 0.13},     {"-0.125 at 2", -0.125, 2, -0.13}, {"2.5 at 0", 2.5, 0, 3},
        {"-2.5 at 0", -2.5, 0, -3},         {"9 acts as 6", 1.23456789, 9, 1.234568},
        {"-1 acts as 0", 1.6, -1, 2},       {"whole stays", 1e20, 0, 1e20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rounded(Json::array({c.value}), c.precision)[0].get<double>(), c.expected);
    }
    // Numbers are rounded at any depth, while text that looks like a number, booleans and null are
    // left alone.
    EXPECT_EQ(rounded(json(R"({"a":[true,"1.2345",null,{"b":1.2345}]})"), 1),
              json(R"({"a":[true,"1.2345",null,{"b":1.2}]})"));
}

TEST(LottieRounding, ColoursAndEasingKeepThreeDecimals) {
    // The same key can need different treatment depending on where it stands. "i" and "o" are
    // easing in a keyframe but points in a path, "o" is also a shape's plain value, and "s" is a
    // list in a keyframe but an object or a single number in text.
    const Json animation = json(R"({"layers":[{"ks":{"p":{"a":1,"k":[{"t":1.26,
        "i":{"x":[0.667],"y":[1.0416]},"o":{"x":0.3333,"y":0},"s":[10.26,4.44],"ti":[1.26,0],"to":[0.26,0]}]}},
        "shapes":[{"ty":"fl","c":{"a":0,"k":[0.1234,0.5678,0.9012,1]},"o":{"a":0,"k":87.56}},
          {"ty":"gf","g":{"p":2,"k":{"a":0,"k":[0,0.1234,0.2,0.3,1,0.4567,0.5,0.6]}}},
          {"ty":"sh","ks":{"a":0,"k":{"i":[[0.26,1.26]],"o":[[0.26,1.26]],"v":[[3.33,4.44]],"c":true}}}],
        "ef":[{"ty":2,"v":{"a":0,"k":[0.1234,0.5,0.25,1]}}],
        "t":{"d":{"k":[{"s":{"fc":[0.1234,0.2,0.3],"sc":[0.9876,0,0],"s":12.34}}]}}}]})");
    // At a precision of 1 ordinary numbers lose all but one decimal, such as 1.26 to 1.3, while
    // colours and easing keep three, such as 0.5678 to 0.568.
    const Json result = rounded(animation, 1);
    const Json& layer = result["layers"][0];
    const Json& keyframe = layer["ks"]["p"]["k"][0];
    EXPECT_EQ(keyframe["t"], 1.3);
    EXPECT_EQ(keyframe["i"], json(R"({"x":[0.667],"y":[1.042]})"));
    // Easing may hold single numbers instead of lists, and both forms keep three decimals.
    EXPECT_EQ(keyframe["o"], json(R"({"x":0.333,"y":0})"));
    EXPECT_EQ(keyframe["s"], json("[10.3,4.4]"));
    EXPECT_EQ(keyframe["to"], json("[0.3,0]"));
    EXPECT_EQ(layer["shapes"][0]["c"]["k"], json("[0.123,0.568,0.901,1]"));
    EXPECT_EQ(layer["shapes"][0]["o"]["k"], 87.6);
    // The gradient's whole list keeps three decimals, positions as well as colour parts.
    EXPECT_EQ(layer["shapes"][1]["g"]["k"]["k"], json("[0,0.123,0.2,0.3,1,0.457,0.5,0.6]"));
    // Path tangents are points in pixels, not easing.
    EXPECT_EQ(layer["shapes"][2]["ks"]["k"]["i"], json("[[0.3,1.3]]"));
    EXPECT_EQ(layer["ef"][0]["v"]["k"], json("[0.123,0.5,0.25,1]"));
    // "fc" and "sc" are treated as colours, but the "s" beside them is an ordinary number, so
    // 12.34 becomes 12.3.
    EXPECT_EQ(layer["t"]["d"]["k"][0]["s"], json(R"({"fc":[0.123,0.2,0.3],"sc":[0.988,0,0],"s":12.3})"));
    // At a precision of 3 or more, colours follow it like everything else.
    EXPECT_EQ(rounded(animation, 4)["layers"][0]["shapes"][0]["c"]["k"][0], 0.1234);
}

TEST(LottiePictures, ScaledToTwiceTheDisplaySizeAndTypedByTransparency) {
    struct Case {
        const char* name;
        int side;
        bool isTransparent;
        int expectedSide;
        const char* expectedType;
    };
    // The size given to recompress is already the pixel limit and is not doubled there: 1000
    // shrinks to 200. With 5 % tolerance the limit reaches 210, so a side of 205 is not resized,
    // just written again as JPEG. Transparency forces PNG, because JPEG cannot store it.
    const Case cases[] = {
        {"far over budget", 1000, false, 200, "image/jpeg"},
        {"within the 5 % tolerance", 205, false, 205, "image/jpeg"},
        {"see-through stays PNG", 1000, true, 200, "image/png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = testing::patternedPicture(c.side, c.side, c.isTransparent, image::Codec::Png);
        const auto result = recompress(png, PictureSize{200, 200});
        // An ASSERT, since the result is an optional that is dereferenced right after.
        ASSERT_TRUE(result);
        EXPECT_EQ(result->mimeType, c.expectedType);
        EXPECT_LT(result->bytes.size(), png.size());
        const auto decoded = image::decodeBytes(result->bytes, 1'000'000);
        EXPECT_EQ(decoded.width(), c.expectedSide);
        EXPECT_EQ(decoded.height(), c.expectedSide);
    }
    // Nothing smaller to be had, or nothing decodable: no result. A coarse JPEG can only grow
    // when it is written again at the animation's picture quality.
    const image::Bitmap small = image::decodeBytes(testing::patternedPicture(8, 8, false, image::Codec::Png), 64);
    const std::string jpeg = image::encodeToMemory(small, image::Codec::Jpeg, {0.1, nullptr});
    EXPECT_FALSE(recompress(jpeg, std::nullopt));
    // SVG is text and not a bitmap, so decoding fails, and the answer is an empty result instead
    // of an exception.
    EXPECT_FALSE(recompress("<svg xmlns=\"http://www.w3.org/2000/svg\"/>", std::nullopt));
}

TEST(LottiePictures, EmbeddedPicturesAreReplacedOnlyWhenValidAndSmaller) {
    const std::string png = testing::patternedPicture(400, 400, false, image::Codec::Png);
    const std::string uri = "data:image/png;base64," + encodeBase64(png);
    // Asset a can be replaced. b is not valid base64. c holds the same picture as a but has a line
    // break after the comma, which strict decoding refuses. d names a file and has no data inside.
    Json root = {{"assets", Json::array({{{"id", "a"}, {"w", 100}, {"h", 100}, {"p", uri}},
                                         {{"id", "b"}, {"p", "data:image/png;base64,!!!!"}},
                                         {{"id", "c"}, {"p", "data:image/png;base64,\n" + encodeBase64(png)}},
                                         {{"id", "d"}, {"p", "pic.png"}}})}};
    // recompressEmbeddedPictures works in place, so a copy is needed to compare against.
    const Json before = root;
    recompressEmbeddedPictures(root);
    const std::string& replaced = root["assets"][0]["p"].get_ref<const std::string&>();
    ASSERT_TRUE(replaced.starts_with("data:image/jpeg;base64,"));
    EXPECT_LT(replaced.size(), uri.size());
    // The picture has fewer pixels now, but "w" is its size in the animation and must not follow.
    EXPECT_EQ(root["assets"][0]["w"], 100);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(root["assets"][i], before["assets"][i]);
}

TEST(LottieBase64, StrictStandardAlphabet) {
    // Lengths 0 to 4 cover each padding case. The last string is built with an explicit length,
    // because otherwise it would end at its leading zero byte.
    for (const std::string& bytes : std::vector<std::string>{"", "a", "ab", "abc", "abcd", std::string("\0\xff\x10", 3)})
        EXPECT_EQ(decodeBase64(encodeBase64(bytes)), bytes);
    EXPECT_EQ(encodeBase64("ab"), "YWI=");
    // In order: padding missing, padding in the middle, too much padding, data after the padding,
    // a space, a line break, and the URL-safe characters "-" and "_".
    for (const char* bad : {"YWI", "YW=I", "Y===", "YWI=YWI=", "YW I", "YWI=\n", "YW-_"})
        EXPECT_EQ(decodeBase64(bad), std::nullopt) << bad;
}

TEST(LottieOptimize, WritesCompactSmallerJsonAndRefusesNonAnimations) {
    TempFolder folder;
    const auto source = folder.file("anim.json", R"({
        "v": "5.7", "fr": 30.0, "ip": 0, "op": 60.0, "w": 100, "h": 100, "nm": "Anim",
        "meta": {"g": "exporter"}, "layers": [{"ind": 1, "ty": 4, "nm": "Shape", "mn": "ADBE",
        "ks": {"o": {"a": 0, "k": 100, "ix": 11}, "p": {"a": 0, "k": [50.123456, 49.987654, 0], "ix": 2}}}]})");
    ToolOptions options;
    options.lottiePrecision = 2;
    options.lottieStripNames = true;
    optimize(source, folder / "out.json", options);
    // The whole run in one comparison: 30.0 becomes 30, 50.123456 becomes 50.12 and 49.987654
    // becomes 49.99. "meta", "mn", "ix" and the layer's "nm" are gone, while the root's "nm" stays
    // even with name stripping on.
    EXPECT_EQ(testing::readFile(folder / "out.json"),
              R"({"v":"5.7","fr":30,"ip":0,"op":60,"w":100,"h":100,"nm":"Anim","layers":[{"ind":1,"ty":4,)"
              R"("ks":{"o":{"a":0,"k":100},"p":{"a":0,"k":[50.12,49.99,0]}}}]})");
    // Never over an existing file.
    EXPECT_ANY_THROW(optimize(source, folder / "out.json", options));

    // The array is valid JSON, so it gets past parsing and is refused because it is not an
    // animation.
    EXPECT_ANY_THROW(optimize(folder.file("array.json", "[1,2]"), folder / "array-optimized.json", options));
    EXPECT_FALSE(std::filesystem::exists(folder / "array-optimized.json"));
}

}  // namespace
}  // namespace quarrix::LottieOps
