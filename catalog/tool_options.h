// Every choice a user can make, in one value record: the settings of all tools, where outputs
// go, and the look of the interface. The application keeps one live copy and saves it after each
// change; each job gets its own copy when it is queued; the command line starts from the
// defaults and never touches the stored copy. The ranges of the numbers are one table
// (wholeNumberFields, plus the quality bounds): the options panel offers only values from it, the
// command line clamps what it reads to it (clampToPanelRanges), and loading brings a stored
// record within it (clampToPanelChoices), so a hand-edited or old settings file never hands an
// engine a size of 0.
//
// The stored form is a JSON object with one member per field, named as the field. Loading never
// fails and decodes member by member: a missing or undecodable member takes its default and the
// others keep their stored values, so one stale value (a theme that no longer exists) can't
// reset every setting. The PDF password is never part of the stored form.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "catalog/option_enums.h"

namespace quarrix {

class Defaults;

// The key under which the options record is stored.
inline constexpr std::string_view toolOptionsKey = "ToolOptions.v1";
// The settings suite of the program's earlier name, read (never written) when nothing is stored.
inline constexpr std::string_view legacyOptionsSuite = "com.velmora.Harbinet";

struct ToolOptions {
    BackgroundFill bgFill = BackgroundFill::Transparent;
    bool bgCropToSubject = false;
    ImageFormat convertFormat = ImageFormat::Png;
    double convertQuality = 0.9;
    bool keepMetadata = true;
    ResizeMode resizeMode = ResizeMode::LongestSide;
    std::int64_t resizePixels = 1920;
    std::int64_t resizePercent = 50;
    bool resizeAllowEnlarge = false;
    ImageFormat compressFormat = ImageFormat::Jpg;
    double compressQuality = 0.6;
    bool compressLimitSize = true;
    std::int64_t compressMaxSide = 2560;
    TransformAction transform = TransformAction::RotateRight;
    PDFPageSize pdfPageSize = PDFPageSize::A4;
    bool pdfMargins = true;
    bool pdfOnePerImage = false;
    bool pdfOCR = false;
    TransformAction pdfRotate = TransformAction::RotateRight;
    std::optional<std::string> pdfPassword;  // in memory only; never stored
    ImageFormat renderFormat = ImageFormat::Png;
    std::int64_t renderDPI = 150;
    std::int64_t lottiePrecision = 2;
    bool lottieCompressImages = true;
    bool lottieStripNames = false;
    std::int64_t vectorColors = 6;
    VectorDetail vectorDetail = VectorDetail::Medium;
    bool vectorDropBackground = true;
    SVGExportFormat svgFormat = SVGExportFormat::Png;
    std::int64_t svgScale = 2;
    std::int64_t gifFPS = 15;
    std::int64_t gifWidth = 480;
    VideoPreset videoPreset = VideoPreset::Balanced;
    double videoQuality = 0.55;
    VideoResolution videoResolution = VideoResolution::P1080;
    VideoCodec videoCodec = VideoCodec::H264;
    bool videoKeepAudio = true;
    VideoCodec mp4Codec = VideoCodec::H264;
    AudioFormat audioFormat = AudioFormat::Mp3;
    std::int64_t audioBitrate = 192;
    AudioVideoPicture audioVideoPicture = AudioVideoPicture::CoverArt;
    std::optional<std::string> audioVideoImagePath;
    OutputLocation outputLocation = OutputLocation::NextToOriginal;
    std::optional<std::string> customOutputPath;
    bool includeSubfolders = true;
    bool revealWhenDone = true;
    bool showMenuBarIconWhenIdle = true;
    bool showNotchActivity = true;
    AppAppearance appearance = AppAppearance::System;
    AppTheme theme = AppTheme::Classic;
    bool glassUI = true;

    bool operator==(const ToolOptions&) const = default;

    // The stored options of the standard domain, else of the legacy suite, else the defaults.
    static ToolOptions load();
    static ToolOptions load(const Defaults& standard, const Defaults& legacy);
    // Stores the record (without its password) under toolOptionsKey; a failed write keeps the
    // previous stored value and is not reported.
    void save() const;
    void save(Defaults& standard) const;

    // The stored form as compact JSON text (no pdfPassword member).
    std::string toJson() const;
    // Decodes the stored form member by member; text that is not a JSON object gives the defaults.
    static ToolOptions fromJson(std::string_view text);

    // Sets the preset and, for every preset but Custom, its quality and resolution.
    void applyVideoPreset(VideoPreset preset);
    // Replaces the given values, then names the preset that matches the current quality and
    // resolution (quality within 0.001), or Custom.
    void setVideo(std::optional<double> quality, std::optional<VideoResolution> resolution);

    // The bounds of the three image qualities and of the video quality.
    static constexpr double minimumQuality = 0.1;
    static constexpr double maximumQuality = 1.0;

    // Brings every number within what the options panel offers (qualities 0.1…1, sizes of at
    // least one pixel, 72 to 300 dpi, …), for values typed on the command line, which may name
    // any number in range (--dpi 200).
    void clampToPanelRanges();
    // As clampToPanelRanges, and a number the panel offers only from a list (dpi, colours, frame
    // rate, bitrate…) becomes the nearest entry of that list (the smaller one on a tie), and a
    // page rotation that is no turn becomes a right turn, as the engine would read it: for a
    // stored record, which only the panel writes.
    void clampToPanelChoices();
};

// One whole-number field of the record with the range the options panel offers and, where the
// panel offers a fixed list, that list (ascending).
struct WholeNumberField {
    std::string_view name;
    std::int64_t ToolOptions::*member;
    std::int64_t lower;
    std::int64_t upper;
    std::span<const int> choices;  // empty: any whole number in range

    std::int64_t clamped(std::int64_t value) const;
    // The entry of `choices` nearest to the value, the smaller one on a tie; the clamped value
    // when there is no list.
    std::int64_t nearestChoice(std::int64_t value) const;
};

// Every whole-number field of the record, in declaration order.
std::span<const WholeNumberField> wholeNumberFields();
// The entry of one field; every whole-number member has one.
const WholeNumberField& wholeNumberField(std::int64_t ToolOptions::*member);

}  // namespace quarrix
