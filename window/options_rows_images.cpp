// The rows of the image tools with settings. Grey-scale and metadata removal only have a note.
#include "window/private/option_item_builders.h"
#include "window/private/option_tables.h"

#include <algorithm>

namespace quarrix {
namespace {

using namespace OptionBuilders;

// The rows are the same whatever is stored; the crop box stays available for every background
// fill.
std::vector<OptionItem> removeBackground(const ToolOptions& options) {
    return {row(QStringLiteral("Background"),
                {enumPicker(ControlKind::Segmented, "bgFill", &ToolOptions::bgFill, options,
                            allCases<BackgroundFill>(), 300)}),
            row(QString(), {checkbox(QStringLiteral("Crop to the subject"), "bgCropToSubject",
                                     &ToolOptions::bgCropToSubject, options)}),
            note(QStringLiteral("Uses on-device AI — your images never leave this computer. Results are saved as "
                                "PNG with “-nobg” added to the name."))};
}

// Two rows depend on the stored format. One with a quality setting and no transparency gives four
// items: picker, quality, checkbox and note. One with transparency and no quality setting gives
// just the picker and the checkbox. Both tests use the stored format even if writableFormats does
// not contain it.
std::vector<OptionItem> convert(const ToolOptions& options, const OptionsCapabilities& capabilities) {
    std::vector<OptionItem> items{row(QStringLiteral("Convert to"),
                                      {formatPicker("convertFormat", &ToolOptions::convertFormat, options,
                                                    capabilities.writableFormats)})};
    // Leaving the row out does not reset convertQuality, so the earlier value is back when a
    // format with a quality setting is chosen again.
    if (supportsQuality(options.convertFormat))
        items.push_back(row(QStringLiteral("Quality"),
                            {qualitySlider("convertQuality", &ToolOptions::convertQuality, options)}));
    items.push_back(row(QString(), {checkbox(QStringLiteral("Keep photo details (EXIF, date, location)"),
                                             "keepMetadata", &ToolOptions::keepMetadata, options)}));
    if (!supportsAlpha(options.convertFormat))
        items.push_back(note(toQString(title(options.convertFormat)) +
                             QStringLiteral(" has no transparency, so transparent areas become white.")));
    return items;
}

// Moving between the pixel modes keeps the same number field and its value. Moving to or from
// percent swaps in a control for another member, and the value of the hidden one stays in the
// options.
std::vector<OptionItem> resize(const ToolOptions& options) {
    // One pixel number for the three pixel modes; the percentage is a value of its own.
    const bool byPercent = options.resizeMode == ResizeMode::Percent;
    return {row(QStringLiteral("Resize by"),
                {enumPicker(ControlKind::PopUp, "resizeMode", &ToolOptions::resizeMode, options,
                            allCases<ResizeMode>(), 160),
                 byPercent ? numberField(&ToolOptions::resizePercent, options, QStringLiteral("%"))
                           : numberField(&ToolOptions::resizePixels, options, QStringLiteral("px"))}),
            row(QString(), {checkbox(QStringLiteral("Allow enlarging smaller images"), "resizeAllowEnlarge",
                                     &ToolOptions::resizeAllowEnlarge, options)}),
            note(QStringLiteral("Aspect ratio is always kept. Files keep their format and get the new size added to "
                                "the name."))};
}

// Formats keep the order JPG, HEIC, WebP, whatever the order of writableFormats. If that holds
// WebP, PNG and JPG, the picker shows JPG and WebP; PNG is not offered by this tool at all.
std::vector<OptionItem> compress(const ToolOptions& options, const OptionsCapabilities& capabilities) {
    std::vector<ImageFormat> formats;
    for (ImageFormat format : {ImageFormat::Jpg, ImageFormat::Heic, ImageFormat::Webp})
        if (std::ranges::find(capabilities.writableFormats, format) != capabilities.writableFormats.end())
            formats.push_back(format);
    // Built as a separate variable because numberField has no parameter for the enabled state.
    // That state is part of the shape, so ticking the box changes the shape even though the rows
    // stay the same.
    OptionControl maximumSide = numberField(&ToolOptions::compressMaxSide, options, QStringLiteral("px"));
    // Greyed out, not hidden, so the number is still there when the limit is turned back on.
    maximumSide.enabled = options.compressLimitSize;
    return {row(QStringLiteral("Save as"), {formatPicker("compressFormat", &ToolOptions::compressFormat, options, formats)}),
            row(QStringLiteral("Quality"), {qualitySlider("compressQuality", &ToolOptions::compressQuality, options)}),
            row(QString(), {checkbox(QStringLiteral("Limit longest side to"), "compressLimitSize",
                                     &ToolOptions::compressLimitSize, options),
                            maximumSide}),
            note(QStringLiteral("60% quality with a 2560 px limit usually cuts photos by 80–90% with no visible "
                                "difference."))};
}

// Offers every TransformAction, mirroring included, unlike the PDF tool with its three turns. It
// is a single row without a note.
std::vector<OptionItem> rotate(const ToolOptions& options) {
    return {row(QStringLiteral("Action"), {enumPicker(ControlKind::Segmented, "transform", &ToolOptions::transform,
                                                      options, allCases<TransformAction>(), 380)})};
}

}  // namespace

// Only convert and compress are given the capabilities, which matches the two image tools named in
// asksTheSystem. Another tool that needs them must be added in both places.
std::vector<OptionItem> imageToolItems(Tool tool, const ToolOptions& options, const OptionsCapabilities& capabilities) {
    switch (tool) {
    case Tool::RemoveBackground:
        return removeBackground(options);
    case Tool::Convert:
        return convert(options, capabilities);
    case Tool::Resize:
        return resize(options);
    case Tool::Compress:
        return compress(options, capabilities);
    case Tool::Rotate:
        return rotate(options);
    // An image tool without a case here and without a fixed note gets no rows of its own.
    default:
        return {};
    }
}

}  // namespace quarrix
