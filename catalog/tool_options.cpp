/*
 * Converts the options record to and from its stored JSON and keeps its numbers within the panel's
 * limits. One tuple of name and member pairs drives both directions: encoding visits it to write
 * members, decoding visits it to overwrite defaults, and the field's type decides how each value
 * is handled. Loading then clamps the decoded record with the table of whole-number fields,
 * whereas fromJson alone does not clamp. Saving goes through toJson, so whatever that leaves out
 * is absent from the settings too.
 */
#include "catalog/tool_options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/defaults/defaults.h"

namespace quarrix {
namespace {

using Json = nlohmann::ordered_json;

// Ties a stored name to a member. T differs between fields, which is why the list is a tuple and
// its visitors are generic lambdas.
template <class T>
struct Field {
    std::string_view name;
    T ToolOptions::*member;
};

template <class T>
constexpr Field<T> field(std::string_view name, T ToolOptions::*member) {
    return {name, member};
}

// Every stored field, once, in declaration order. pdfPassword is deliberately absent: the
// password must never reach the settings file.
const auto storedFields = std::make_tuple(
    field("bgFill", &ToolOptions::bgFill), field("bgCropToSubject", &ToolOptions::bgCropToSubject),
    field("convertFormat", &ToolOptions::convertFormat), field("convertQuality", &ToolOptions::convertQuality),
    field("keepMetadata", &ToolOptions::keepMetadata), field("resizeMode", &ToolOptions::resizeMode),
    field("resizePixels", &ToolOptions::resizePixels), field("resizePercent", &ToolOptions::resizePercent),
    field("resizeAllowEnlarge", &ToolOptions::resizeAllowEnlarge),
    field("compressFormat", &ToolOptions::compressFormat), field("compressQuality", &ToolOptions::compressQuality),
    field("compressLimitSize", &ToolOptions::compressLimitSize),
    field("compressMaxSide", &ToolOptions::compressMaxSide), field("transform", &ToolOptions::transform),
    field("pdfPageSize", &ToolOptions::pdfPageSize), field("pdfMargins", &ToolOptions::pdfMargins),
    field("pdfOnePerImage", &ToolOptions::pdfOnePerImage), field("pdfOCR", &ToolOptions::pdfOCR),
    field("pdfRotate", &ToolOptions::pdfRotate), field("renderFormat", &ToolOptions::renderFormat),
    field("renderDPI", &ToolOptions::renderDPI), field("lottiePrecision", &ToolOptions::lottiePrecision),
    field("lottieCompressImages", &ToolOptions::lottieCompressImages),
    field("lottieStripNames", &ToolOptions::lottieStripNames), field("vectorColors", &ToolOptions::vectorColors),
    field("vectorDetail", &ToolOptions::vectorDetail),
    field("vectorDropBackground", &ToolOptions::vectorDropBackground), field("svgFormat", &ToolOptions::svgFormat),
    field("svgScale", &ToolOptions::svgScale), field("gifFPS", &ToolOptions::gifFPS),
    field("gifWidth", &ToolOptions::gifWidth), field("videoPreset", &ToolOptions::videoPreset),
    field("videoQuality", &ToolOptions::videoQuality), field("videoResolution", &ToolOptions::videoResolution),
    field("videoCodec", &ToolOptions::videoCodec), field("videoKeepAudio", &ToolOptions::videoKeepAudio),
    field("mp4Codec", &ToolOptions::mp4Codec), field("audioFormat", &ToolOptions::audioFormat),
    field("audioBitrate", &ToolOptions::audioBitrate), field("audioVideoPicture", &ToolOptions::audioVideoPicture),
    field("audioVideoImagePath", &ToolOptions::audioVideoImagePath),
    field("outputLocation", &ToolOptions::outputLocation), field("customOutputPath", &ToolOptions::customOutputPath),
    field("includeSubfolders", &ToolOptions::includeSubfolders), field("revealWhenDone", &ToolOptions::revealWhenDone),
    field("showMenuBarIconWhenIdle", &ToolOptions::showMenuBarIconWhenIdle),
    field("showNotchActivity", &ToolOptions::showNotchActivity), field("appearance", &ToolOptions::appearance),
    field("theme", &ToolOptions::theme), field("glassUI", &ToolOptions::glassUI));
// Counts the tuple's entries and does not look at the struct: a new member of ToolOptions needs an
// entry above as well as a higher number here, or it is never stored.
static_assert(std::tuple_size_v<decltype(storedFields)> == 50, "51 fields, all but the password");

// The comma fold visits from left to right, so with ordered_json the stored text keeps the tuple's
// order.
template <class F>
void forEachField(F&& visit) {
    std::apply([&](const auto&... fields) { (visit(fields), ...); }, storedFields);
}

// Enums are stored by raw value, so reordering their cases leaves stored records readable, while
// changing a raw value makes the old one undecodable.
template <class T>
void encode(Json& object, std::string_view name, const T& value) {
    if constexpr (OptionEnum<T>)
        object[std::string(name)] = std::string(rawValue(value));
    else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
        if (value) object[std::string(name)] = *value;  // absent member = no value
    } else
        object[std::string(name)] = value;
}

// Each decoder takes only a value of exactly the right kind and leaves `target` alone otherwise.
bool decode(const Json& value, bool& target) {
    if (!value.is_boolean()) return false;
    target = value.get<bool>();
    return true;
}

// The library parses a non-negative whole number as unsigned, and is_number_integer is true for
// that as well, hence the double test. From parsed text, -5 takes the first branch and 1920 the
// second.
bool decode(const Json& value, std::int64_t& target) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        target = value.get<std::int64_t>();
        return true;
    }
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        target = static_cast<std::int64_t>(number);
        return true;
    }
    if (value.is_number_float()) {
        // A whole number written as 2.0 is still that number; 2.5 is no integer.
        const double number = value.get<double>();
        // The limit 9.2e18 lies just below 2^63 (about 9.223e18); casting a double beyond that
        // range is undefined behaviour.
        if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) >= 9.2e18) return false;
        target = static_cast<std::int64_t>(number);
        return true;
    }
    return false;
}

// Integers pass too, so a quality stored as 1 reads as 1.0.
bool decode(const Json& value, double& target) {
    if (!value.is_number()) return false;
    target = value.get<double>();
    return true;
}

bool decode(const Json& value, std::optional<std::string>& target) {
    if (!value.is_string()) return false;
    target = value.get<std::string>();
    return true;
}

// A raw value that matches no case returns false, so the field keeps its default.
template <OptionEnum E>
bool decode(const Json& value, E& target) {
    if (!value.is_string()) return false;
    const auto decoded = fromRawValue<E>(value.get_ref<const std::string&>());
    if (!decoded) return false;
    target = *decoded;
    return true;
}

ToolOptions decodeObject(const Json& object) {
    ToolOptions options;
    if (!object.is_object()) return options;
    forEachField([&](const auto& field) {
        const auto found = object.find(std::string(field.name));
        if (found == object.end()) return;
        // The copy starts as the default and its type picks the decode overload; a refused value
        // leaves options untouched.
        auto candidate = options.*field.member;
        if (decode(*found, candidate)) options.*field.member = std::move(candidate);
    });
    return options;
}

Json encodeObject(const ToolOptions& options) {
    Json object = Json::object();
    forEachField([&](const auto& field) { encode(object, field.name, options.*field.member); });
    return object;
}

}  // namespace

std::string ToolOptions::toJson() const {
    try {
        return encodeObject(*this).dump();
    } catch (const nlohmann::json::exception&) {
        // A path that is not valid UTF-8 can't be written as JSON; keep every other setting.
        Json object = encodeObject(*this);
        // Both paths go even when just one is bad, and load later as no value. The replace handler
        // below substitutes invalid bytes in any other string, so the second dump does not fail on
        // them.
        for (const char* name : {"audioVideoImagePath", "customOutputPath"}) object.erase(name);
        return object.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
}

// A syntax error gives a discarded value instead of an exception, and decodeObject answers
// anything but an object with the defaults.
ToolOptions ToolOptions::fromJson(std::string_view text) {
    return decodeObject(Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false));
}

ToolOptions ToolOptions::load() { return load(Defaults::standard(), Defaults::domain(legacyOptionsSuite, Defaults::Access::ReadOnly)); }

ToolOptions ToolOptions::load(const Defaults& standard, const Defaults& legacy) {
    // Data stored under our own name wins even when unreadable: the legacy suite is only for a
    // first start after the rename.
    auto stored = standard.value(toolOptionsKey);
    if (!stored) stored = legacy.value(toolOptionsKey);
    if (!stored) return ToolOptions();
    ToolOptions options = decodeObject(Json(*stored));
    // Only the panel writes the stored record, but a hand-edited or older file may hold anything;
    // the engines must never see a width of 0.
    options.clampToPanelChoices();
    return options;
}

void ToolOptions::save() const {
    Defaults standard = Defaults::standard();
    save(standard);
}

void ToolOptions::save(Defaults& standard) const {
    // Parsing the text again gives the plain json type passed to setValue. A result that is no
    // object leaves the stored value alone.
    nlohmann::json object = nlohmann::json::parse(toJson(), nullptr, /*allow_exceptions=*/false);
    if (!object.is_object()) return;
    standard.setValue(toolOptionsKey, object);
}

void ToolOptions::applyVideoPreset(VideoPreset preset) {
    videoPreset = preset;
    if (const auto values = settings(preset)) {
        videoQuality = values->quality;
        videoResolution = values->resolution;
    }
}

void ToolOptions::setVideo(std::optional<double> quality, std::optional<VideoResolution> resolution) {
    if (quality) videoQuality = *quality;
    if (resolution) videoResolution = *resolution;
    // Custom is the fallback, set before the search; the first matching preset replaces it. With a
    // preset quality of 0.55, a current 0.5504 matches and 0.552 does not.
    videoPreset = VideoPreset::Custom;
    for (VideoPreset preset : videoPresetChoices()) {
        const auto values = settings(preset);
        if (values && std::fabs(values->quality - videoQuality) < 0.001 && values->resolution == videoResolution) {
            videoPreset = preset;
            return;
        }
    }
}

namespace {

// Keep these lists ascending: nearestChoice settles a tie in favour of the earlier entry, and the
// table below repeats each list's ends as its range.
constexpr int renderDPIChoices[] = {72, 150, 300};
constexpr int lottiePrecisionChoices[] = {1, 2, 3};
constexpr int vectorColorChoices[] = {2, 4, 6, 8, 12, 16};
constexpr int svgScaleChoices[] = {1, 2, 3, 4};
constexpr int gifFPSChoices[] = {10, 15, 24};

}  // namespace

// The table is built on the first call and lives until the program ends, so spans and references
// into it stay valid. The bitrate range is the ends of audioBitrates(), which must therefore be
// non-empty and ascending.
std::span<const WholeNumberField> wholeNumberFields() {
    static const WholeNumberField fields[] = {
        {"resizePixels", &ToolOptions::resizePixels, 1, 30000, {}},
        {"resizePercent", &ToolOptions::resizePercent, 1, 1000, {}},
        {"compressMaxSide", &ToolOptions::compressMaxSide, 16, 30000, {}},
        {"renderDPI", &ToolOptions::renderDPI, 72, 300, renderDPIChoices},
        {"lottiePrecision", &ToolOptions::lottiePrecision, 1, 3, lottiePrecisionChoices},
        {"vectorColors", &ToolOptions::vectorColors, 2, 16, vectorColorChoices},
        {"svgScale", &ToolOptions::svgScale, 1, 4, svgScaleChoices},
        {"gifFPS", &ToolOptions::gifFPS, 10, 24, gifFPSChoices},
        {"gifWidth", &ToolOptions::gifWidth, 16, 4096, {}},
        {"audioBitrate", &ToolOptions::audioBitrate, audioBitrates().front(), audioBitrates().back(), audioBitrates()},
    };
    return fields;
}

// Finds the entry by member pointer, not by name. A whole-number member without an entry ends the
// program here, and the clamping loops would pass it over.
const WholeNumberField& wholeNumberField(std::int64_t ToolOptions::*member) {
    for (const auto& field : wholeNumberFields())
        if (field.member == member) return field;
    std::abort();  // every whole-number member is in the table (checked by the tests)
}

std::int64_t WholeNumberField::clamped(std::int64_t value) const { return std::clamp(value, lower, upper); }

// Measures the value against each entry and keeps the closest: 200 dpi lies 128, 50 and 100 away
// from 72, 150 and 300, so it becomes 150.
std::int64_t WholeNumberField::nearestChoice(std::int64_t value) const {
    if (choices.empty()) return clamped(value);
    std::int64_t nearest = choices.front();
    for (const int choice : choices) {
        // Distances in unsigned arithmetic: a stored value may be anywhere in 64 bits.
        const auto distance = [&](std::int64_t entry) {
            // Taking the smaller from the larger avoids signed overflow: the lowest 64-bit value
            // is 2^63 + 72 away from 72, which fits only unsigned.
            return value >= entry ? std::uint64_t(value) - std::uint64_t(entry) : std::uint64_t(entry) - std::uint64_t(value);
        };
        // Strictly less, so a tie keeps the earlier entry: 5 colours lie 1 from both 4 and 6 and
        // become 4.
        if (distance(choice) < distance(nearest)) nearest = choice;
    }
    return nearest;
}

void ToolOptions::clampToPanelRanges() {
    auto quality = [](double& value) {
        // std::clamp would pass NaN through, since its comparisons are all false, hence the
        // separate test. Infinities end at the bounds.
        value = std::isnan(value) ? 0.8 : std::clamp(value, minimumQuality, maximumQuality);
    };
    quality(convertQuality);
    quality(compressQuality);
    quality(videoQuality);
    for (const auto& field : wholeNumberFields()) this->*field.member = field.clamped(this->*field.member);
}

void ToolOptions::clampToPanelChoices() {
    clampToPanelRanges();
    // A frame rate of 12 is within range but not in the list, so it becomes 10 (distance 2 against
    // 3 to 15). Fields without a list keep their clamped value.
    for (const auto& field : wholeNumberFields()) this->*field.member = field.nearestChoice(this->*field.member);
    if (!pdfDegrees(pdfRotate)) pdfRotate = TransformAction::RotateRight;
}

}  // namespace quarrix
