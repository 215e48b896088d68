// Optimised animations must look like their sources: frames rendered with rlottie before and after
// optimising, at every precision the command line offers, are compared pixel by pixel.
//
// The measure: across 12 frames spread over the animation, the share of the pixels that either
// frame draws in which some colour or alpha channel differs by more than 10 levels of 255 (4 %).
// It must stay under 6 %. Rounding positions and sizes to a tenth of a pixel only nudges the
// anti-aliasing of edges (the third-party loader changes no pixel at all; the made animation at
// precision 1, with its many fractional sizes and a picture re-encoded as JPEG, about 4 %, mostly
// edge pixels). Rounding every number to one decimal, colours included, changes about 18 % of the
// loader's pixels, which the second test checks so that the measure is known to see a fault.
#include "convert/documents/lottie/lottie_ops.h"

#include "platform/image/image_encoder.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <rlottie.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quarrix::LottieOps {
namespace {

constexpr int visibleLevels = 10;
constexpr double threshold = 0.06;
constexpr int side = 160;
constexpr int framesCompared = 12;
constexpr const char* loaderFixture = QUARRIX_SOURCE_DIR "/tests/convert/documents/lottie/fixtures/loader.json";

using Frames = std::vector<std::vector<std::uint32_t>>;

Frames render(const std::string& json) {
    static int loads = 0;
    auto animation = rlottie::Animation::loadFromData(json, "render-" + std::to_string(++loads), "", false);
    if (!animation) return {};
    const std::size_t total = animation->totalFrame();
    Frames frames;
    for (int k = 0; k < framesCompared; ++k) {
        const std::size_t frame = total > 1 ? k * (total - 1) / (framesCompared - 1) : 0;
        std::vector<std::uint32_t> pixels(side * side);
        animation->renderSync(frame, rlottie::Surface(pixels.data(), side, side, side * 4));
        frames.push_back(std::move(pixels));
    }
    return frames;
}

// The share of the pixels that either frame draws (blank canvas would only dilute it) in which
// some channel differs by more than `visibleLevels`.
double changedShare(const Frames& a, const Frames& b) {
    double drawn = 0;
    double changed = 0;
    for (std::size_t f = 0; f < a.size(); ++f)
        for (std::size_t i = 0; i < a[f].size(); ++i) {
            if (a[f][i] == 0 && b[f][i] == 0) continue;
            ++drawn;
            for (int shift = 0; shift < 32; shift += 8) {
                const int difference = static_cast<int>((a[f][i] >> shift) & 0xFF) - static_cast<int>((b[f][i] >> shift) & 0xFF);
                if (std::abs(difference) > visibleLevels) {
                    ++changed;
                    break;
                }
            }
        }
    return drawn == 0 ? 0 : changed / drawn;
}

// Smooth colour with a little grain, like a photograph: scaling it down keeps its look (a sharp
// pattern would alias), and the grain keeps the PNG large.
std::string photoLikePicture(int size) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4, 255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            auto* pixel = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            const int grain = static_cast<int>(((x * 73856093u) ^ (y * 19349663u)) % 13) - 6;
            pixel[0] = static_cast<std::uint8_t>(std::clamp(40 + x * 180 / size + grain, 0, 255));
            pixel[1] = static_cast<std::uint8_t>(std::clamp(60 + y * 150 / size + grain, 0, 255));
            pixel[2] = static_cast<std::uint8_t>(std::clamp(200 - (x + y) * 80 / size + grain, 0, 255));
        }
    return image::encodeToMemory(image::Bitmap::fromRgba(size, size, pixels), image::Codec::Png, {});
}

// A small animation of the kinds of content the optimiser touches: eased rotation, fractional
// geometry, fills and a gradient, hidden layers, a parent that is hidden, a matte, and an
// embedded picture re-encoded as JPEG. Hidden shapes and oversized pictures are left out: this
// rlottie draws hidden shapes and does not scale pictures to their asset's size, so the frames
// would differ for the renderer's sake (both are covered by the optimiser's own tests).
Json madeAnimation() {
    Json animation = Json::parse(R"({"v":"5.7.4","fr":30,"ip":0,"op":60,"w":200,"h":200,"nm":"Made","ddd":0,
      "meta":{"g":"test"},"assets":[{"id":"unused","w":10,"h":10,"u":"","p":"data:image/png;base64,AAAA","e":1}],
      "layers":[
      {"ty":3,"ind":9,"nm":"Hidden parent","hd":true,"ip":0,"op":60,"st":0,"sr":1,"ks":{"o":{"a":0,"k":100},
        "r":{"a":0,"k":0},"p":{"a":0,"k":[100.37,100.62,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}}},
      {"ty":4,"ind":1,"parent":9,"nm":"Box","mn":"ADBE Vector Layer","ip":0,"op":60,"st":0,"sr":1,"ks":{
        "o":{"a":0,"k":100,"ix":11},
        "r":{"a":1,"k":[{"t":0,"s":[0],"i":{"x":[0.42],"y":[1.37]},"o":{"x":[0.58],"y":[-0.21]}},{"t":60,"s":[90.5]}]},
        "p":{"a":0,"k":[0,0,0]},"a":{"a":0,"k":[0.25,0.75,0]},"s":{"a":0,"k":[100,100,100]}},
        "shapes":[
          {"ty":"gr","nm":"Box","hd":false,"it":[
            {"ty":"rc","d":1,"s":{"a":0,"k":[80.44,60.27]},"p":{"a":0,"k":[0.13,0.21]},"r":{"a":0,"k":6.35}},
            {"ty":"st","c":{"a":0,"k":[0.0784,0.1176,0.549,1]},"o":{"a":0,"k":100},"w":{"a":0,"k":3.35},"lc":2,"lj":2},
            {"ty":"fl","c":{"a":1,"k":[{"t":0,"s":[0.8627,0.3412,0.1216,1],"i":{"x":[0.667],"y":[1]},"o":{"x":[0.333],"y":[0]}},
              {"t":60,"s":[0.1216,0.6627,0.4412,1]}]},"o":{"a":0,"k":87.5},"r":1},
            {"ty":"tr","p":{"a":0,"k":[0,0]},"a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]},"r":{"a":0,"k":0},"o":{"a":0,"k":100}}]}]},
      {"ty":4,"ind":2,"nm":"Matte","td":1,"ip":0,"op":60,"st":0,"sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},
        "p":{"a":0,"k":[150.45,50.55,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},
        "shapes":[{"ty":"el","s":{"a":0,"k":[60.3,60.3]},"p":{"a":0,"k":[0,0]}},{"ty":"fl","c":{"a":0,"k":[1,1,1,1]},"o":{"a":0,"k":100},"r":1}]},
      {"ty":4,"ind":3,"nm":"Matted","tt":1,"ip":0,"op":60,"st":0,"sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},
        "p":{"a":0,"k":[150,50,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},
        "shapes":[{"ty":"rc","d":1,"s":{"a":0,"k":[80,80]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0}},
          {"ty":"gf","o":{"a":0,"k":100},"r":1,"t":1,"s":{"a":0,"k":[-40,0]},"e":{"a":0,"k":[40,0]},
           "g":{"p":2,"k":{"a":0,"k":[0,0.9137,0.2118,0.3922,1,0.1373,0.4745,0.8902]}}}]},
      {"ty":4,"ind":4,"nm":"Hidden layer","hd":true,"ip":0,"op":60,"st":0,"sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},
        "p":{"a":0,"k":[100,100,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}},
        "shapes":[{"ty":"rc","d":1,"s":{"a":0,"k":[200,200]},"p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0}},
          {"ty":"fl","c":{"a":0,"k":[0,0,0,1]},"o":{"a":0,"k":100},"r":1}]},
      {"ty":2,"ind":5,"nm":"Picture","refId":"pic","ip":0,"op":60,"st":0,"sr":1,"ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},
        "p":{"a":0,"k":[20.5,130.25,0]},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]}}}]})");
    const std::string picture = photoLikePicture(64);
    animation["assets"].push_back(
        {{"id", "pic"}, {"w", 64}, {"h", 64}, {"u", ""}, {"p", "data:image/png;base64," + encodeBase64(picture)}, {"e", 1}});
    return animation;
}

TEST(LottieRendering, OptimisedAnimationsLookTheSame) {
    const Json loader = Json::parse(testing::readFile(loaderFixture));
    const std::vector<std::pair<const char*, Json>> animations{{"loader (third-party)", loader}, {"made", madeAnimation()}};
    for (const auto& [name, animation] : animations) {
        const std::string source = serialize(animation);
        const Frames before = render(source);
        ASSERT_EQ(before.size(), static_cast<std::size_t>(framesCompared)) << name;
        for (const int precision : {1, 2, 3}) {
            SCOPED_TRACE(std::string(name) + " at precision " + std::to_string(precision));
            ToolOptions options;
            options.lottiePrecision = precision;
            options.lottieStripNames = true;
            const std::string result = serialize(optimized(animation, options));
            EXPECT_LT(result.size(), source.size());
            const double difference = changedShare(before, render(result));
            EXPECT_LT(difference, threshold);
            std::printf("%s, precision %d: %zu → %zu bytes, changed share %.5f\n", name, precision, source.size(),
                        result.size(), difference);
        }
    }
}

// Every number to one decimal, colours and easing included: what precision 1 would do without
// keeping those finer.
void roundEverything(Json& value) {
    if (value.is_number_float()) value = std::round(value.get<double>() * 10) / 10;
    if (value.is_structured())
        for (auto& child : value) roundEverything(child);
}

TEST(LottieRendering, TheMeasureSeesColoursRoundedToOneDecimal) {
    // The check above would pass anything if the measure were blind, and rounding colours like
    // every other number must fail it.
    Json animation = Json::parse(testing::readFile(loaderFixture));
    const Frames before = render(serialize(animation));
    roundEverything(animation);
    const double difference = changedShare(before, render(serialize(animation)));
    std::printf("everything rounded to one decimal: changed share %.5f\n", difference);
    EXPECT_GT(difference, threshold);
}

}  // namespace
}  // namespace quarrix::LottieOps
