/*
 * Checks the list of rows, notes and dividers that optionItems builds for a tool from a
 * ToolOptions record and the machine's capabilities, without creating a widget. The helpers
 * flatten such a list to text or pick a row, a control or the notes out of it. A user's action is
 * played by calling a control's choose or slide callback, which writes to the record; the list is
 * then built again to see the effect, since a list already made doesn't follow later changes. The
 * last test covers the OptionTexts functions for percentages, numbers, ranges and paths.
 */
#include "window/options_panel_model.h"

#include <QDir>

#include <gtest/gtest.h>

namespace quarrix {
namespace {

// One line per item: "Label|kind:field,kind:field" for rows, "note(symbol)", "divider", "estimate".
std::vector<std::string> outline(const std::vector<OptionItem>& items) {
    // Indexed by the numeric value of the control's kind, so the order must match the enum's and
    // each kind needs an entry; a kind past the end would read outside the array.
    static const char* kinds[] = {"seg", "popup", "check", "switch", "quality", "videoQuality",
                                  "number", "text", "button", "thumb", "pill"};
    std::vector<std::string> lines;
    for (const auto& item : items) {
        switch (item.kind) {
        case OptionItem::Kind::Note:
            lines.push_back("note(" + item.symbol + ")");
            break;
        case OptionItem::Kind::Divider:
            lines.push_back("divider");
            break;
        case OptionItem::Kind::EstimateSlot:
            lines.push_back("estimate");
            break;
        case OptionItem::Kind::Row: {
            std::string line = item.label.toStdString() + "|";
            // A row without a label starts with a bare "|", and a control tied to no field ends in
            // a bare colon, so a row holding just a plain text comes out as "|text:".
            for (std::size_t index = 0; index < item.controls.size(); ++index) {
                if (index) line += ",";
                line += std::string(kinds[int(item.controls[index].kind)]) + ":" + item.controls[index].field;
            }
            lines.push_back(line);
            break;
        }
        }
    }
    return lines;
}

// Returns the first row with this label, or null. The pointer leads into the given vector, so a
// caller has to keep that vector alive and unchanged, or be done with the pointer within the same
// expression.
const OptionItem* rowLabelled(const std::vector<OptionItem>& items, const QString& label) {
    for (const auto& item : items)
        if (item.kind == OptionItem::Kind::Row && item.label == label) return &item;
    return nullptr;
}

// Copies, so a lookup in a list made on the spot outlives it.
std::optional<OptionControl> controlOf(const std::vector<OptionItem>& items, const std::string& field) {
    // The first match in row order wins. In the Preset row both the segments and the pill carry
    // videoPreset, so this yields the segments; the pill has to be reached by its position in the
    // row.
    for (const auto& item : items)
        for (const auto& control : item.controls)
            if (control.field == field) return control;
    return std::nullopt;
}

// Keeps the order of the list, so front() and back() of the result are the first and last note
// shown.
std::vector<OptionItem> notes(const std::vector<OptionItem>& items) {
    std::vector<OptionItem> found;
    for (const auto& item : items)
        if (item.kind == OptionItem::Kind::Note) found.push_back(item);
    return found;
}

// Applies what a user does to a control to the record, as the panel does.
void choose(ToolOptions& options, Tool tool, const std::string& field, int index, const OptionsCapabilities& capabilities = {}) {
    // Built afresh from the current record, so the index counts the choices on offer after any
    // earlier changes, not those of an older list.
    const auto items = optionItems(tool, options, capabilities);
    const auto control = controlOf(items, field);
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with an
    // unchanged record.
    ASSERT_TRUE(control && control->choose) << field;
    control->choose(options, index);
}

// The counterpart of choose for sliders. The callback may store something other than the value
// passed in, because it rounds to steps, and for the video quality it also updates the preset.
void slide(ToolOptions& options, Tool tool, const std::string& field, double value) {
    const auto items = optionItems(tool, options, {});
    const auto control = controlOf(items, field);
    ASSERT_TRUE(control && control->slide) << field;
    control->slide(options, value);
}

TEST(OptionsPanelModel, EveryToolsRowsNotesAndSymbolsWithTheOutputRowsLast) {
    using Lines = std::vector<std::string>;
    const Lines note{"note(info.circle)"};
    // Only the lines that belong to the tool itself are listed, for a default record and default
    // capabilities; the loop below appends the shared output rows before comparing.
    const std::map<Tool, Lines> expected{
        {Tool::RemoveBackground, {"Background|seg:bgFill", "|check:bgCropToSubject", "note(info.circle)"}},
        {Tool::Convert, {"Convert to|seg:convertFormat", "|check:keepMetadata"}},
        {Tool::Resize, {"Resize by|popup:resizeMode,number:resizePixels", "|check:resizeAllowEnlarge", "note(info.circle)"}},
        {Tool::Compress,
         {"Save as|seg:compressFormat", "Quality|quality:compressQuality",
          "|check:compressLimitSize,number:compressMaxSide", "note(info.circle)"}},
        {Tool::Rotate, {"Action|seg:transform"}},
        {Tool::Grayscale, note},
        {Tool::StripMetadata, note},
        {Tool::ImagesToPDF,
         {"Page size|seg:pdfPageSize", "|check:pdfMargins", "|check:pdfOnePerImage", "|check:pdfOCR", "note(info.circle)"}},
        {Tool::PdfToImages, {"Image format|seg:renderFormat", "Resolution|popup:renderDPI", "note(info.circle)"}},
        {Tool::MergePDFs, note},
        {Tool::SplitPDF, note},
        {Tool::CompressPDF, note},
        {Tool::OcrPDF, note},
        {Tool::RotatePDF, {"Rotate|seg:pdfRotate", "note(info.circle)"}},
        {Tool::ProtectPDF, {"note(lock)"}},
        {Tool::EditPDF, {"note(square.and.pencil)"}},
        {Tool::ExtractText, note},
        {Tool::Markdown, note},
        {Tool::OptimizeLottie,
         {"Decimal places|seg:lottiePrecision", "|check:lottieCompressImages", "|check:lottieStripNames",
          "note(info.circle)"}},
        {Tool::DotLottie, note},
        {Tool::Vectorize,
         {"Colours|seg:vectorColors", "Detail|seg:vectorDetail", "|check:vectorDropBackground", "note(info.circle)"}},
        {Tool::ExportSVG, {"Export as|seg:svgFormat", "Scale|seg:svgScale", "note(info.circle)"}},
        {Tool::CompressVideo,
         {"Preset|seg:videoPreset,pill:videoPreset", "Resolution|popup:videoResolution,text:",
          "Quality|videoQuality:videoQuality", "Format|seg:videoCodec", "|switch:videoKeepAudio", "estimate",
          "note(info.circle)"}},
        {Tool::VideoToMP4, {"If re-encoded|seg:mp4Codec", "note(info.circle)"}},
        {Tool::VideoToMP3, {"Quality|seg:audioBitrate", "note(info.circle)"}},
        {Tool::VideoToGIF, {"Frame rate|seg:gifFPS", "Width|number:gifWidth", "note(info.circle)"}},
        {Tool::GifToVideo, note},
        {Tool::ConvertAudio, {"Convert to|seg:audioFormat", "Quality|seg:audioBitrate", "note(info.circle)"}},
        {Tool::AudioToVideo, {"Picture|seg:audioVideoPicture", "Sound quality|seg:audioBitrate", "note(info.circle)"}},
    };
    // True for the default output location only: with a folder chosen by the user, the "Save to"
    // row has three controls instead of one.
    const Lines outputRows{"divider", "Save to|popup:outputLocation", "|switch:includeSubfolders,switch:revealWhenDone",
                           "|text:"};
    // Catches a tool that has no entry above: the sizes differ and the test stops before at()
    // could throw for the missing key. A key listed twice also leaves the map too small.
    ASSERT_EQ(expected.size(), toolCount);
    for (Tool tool : allTools()) {
        SCOPED_TRACE(std::string(rawValue(tool)));
        Lines lines = expected.at(tool);
        lines.insert(lines.end(), outputRows.begin(), outputRows.end());
        EXPECT_EQ(outline(optionItems(tool, ToolOptions(), {})), lines);
    }
}

TEST(OptionsPanelModel, NoteTextsSayWhatIsTrueOnThisComputer) {
    // front() needs at least one note, so this suits only tools that have one under default
    // options; Convert, for example, has none. The text is copied out before the temporary vector
    // goes away.
    const auto noteOf = [](Tool tool) { return notes(optionItems(tool, ToolOptions(), {})).front().label.toStdString(); };
    EXPECT_EQ(noteOf(Tool::Grayscale), "Creates a black & white copy of each image. Transparency is kept.");
    // With start position 0, rfind can match only at the very beginning, so a result of 0 means
    // that the note starts with this text.
    EXPECT_EQ(noteOf(Tool::OcrPDF).rfind("Uses on-device text recognition to add an invisible text layer.", 0), 0u);
    EXPECT_NE(noteOf(Tool::RemoveBackground).find("never leave this computer"), std::string::npos);
    EXPECT_NE(noteOf(Tool::EditPDF).find("Save Copy (Ctrl+S) writes “name-edited.pdf”"), std::string::npos);
    for (Tool tool : allTools())
        for (const OptionItem& item : notes(optionItems(tool, ToolOptions(), {}))) {
            SCOPED_TRACE(std::string(rawValue(tool)));
            // Wording tied to a Mac must not turn up in a note of any tool. A tool without notes
            // has nothing to check here.
            EXPECT_FALSE(item.label.contains(QStringLiteral("Apple’s")));
            EXPECT_FALSE(item.label.contains(QStringLiteral("this Mac")));
            EXPECT_FALSE(item.label.contains(QStringLiteral("⌘")));
        }
    OptionsCapabilities withoutLame;
    withoutLame.mp3EncoderAvailable = false;
    // Without an MP3 encoder the warning has to be the first note, which is why front() is used.
    const auto warning = notes(optionItems(Tool::VideoToMP3, ToolOptions(), withoutLame)).front();
    EXPECT_EQ(warning.symbol, "exclamationmark.triangle");
    EXPECT_TRUE(warning.label.contains(QStringLiteral("libmp3lame0")));
    EXPECT_FALSE(warning.label.contains(QStringLiteral("macOS")));
}

TEST(OptionsPanelModel, ConvertShowsQualityAndTheTransparencyNoteByFormat) {
    struct Case {
        ImageFormat format;
        bool quality;
        // Null means that no note at all may appear, not merely a different one.
        const char* note;
    };
    const Case cases[] = {
        {ImageFormat::Png, false, nullptr},
        {ImageFormat::Jpg, true, "JPG has no transparency, so transparent areas become white."},
        {ImageFormat::Bmp, false, "BMP has no transparency, so transparent areas become white."},
        {ImageFormat::Heic, true, nullptr},
        {ImageFormat::Webp, true, nullptr},
        {ImageFormat::Tiff, false, nullptr},
        {ImageFormat::Gif, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.format)));
        ToolOptions options;
        options.convertFormat = c.format;
        const auto items = optionItems(Tool::Convert, options, {});
        EXPECT_EQ(rowLabelled(items, QStringLiteral("Quality")) != nullptr, c.quality);
        const auto found = notes(items);
        ASSERT_EQ(found.size(), c.note ? 1u : 0u);
        if (c.note) EXPECT_EQ(found.front().label.toStdString(), c.note);
        EXPECT_EQ(controlOf(items, "convertFormat")->choices.size(), 7);
        // Each segment is 62 wide, so the seven formats take 434.
        EXPECT_EQ(controlOf(items, "convertFormat")->width, 7 * 62);
    }
}

TEST(OptionsPanelModel, WhatTheMachineCannotWriteIsNotOffered) {
    OptionsCapabilities limited;
    limited.writableFormats = {ImageFormat::Png, ImageFormat::Jpg, ImageFormat::Webp, ImageFormat::Tiff};
    limited.hevcAvailable = false;
    ToolOptions options;
    // The record holds two values that the limited machine can't produce, so the test shows both
    // what is offered and what happens to a selection that isn't.
    options.compressFormat = ImageFormat::Heic;
    options.videoCodec = VideoCodec::Hevc;
    const auto compress = optionItems(Tool::Compress, options, limited);
    const auto saveAs = controlOf(compress, "compressFormat");
    // Four formats are writable, yet only two of them appear: the choices are those that Compress
    // supports and the machine can write. Two segments of 62 make 124.
    EXPECT_EQ(saveAs->choices, (QStringList{"JPG", "WEBP"}));
    EXPECT_EQ(saveAs->width, 124);
    EXPECT_EQ(saveAs->selected, -1) << "a stored format this machine can't write selects nothing";

    const auto codec = controlOf(optionItems(Tool::CompressVideo, options, limited), "videoCodec");
    EXPECT_EQ(codec->choices, (QStringList{"H.264 · plays everywhere"}));
    // A codec segment is 190 wide, so one codec gives 190 here and both give 380 below.
    EXPECT_EQ(codec->width, 190);
    EXPECT_EQ(codec->selected, -1);
    const auto full = controlOf(optionItems(Tool::VideoToMP4, ToolOptions(), {}), "mp4Codec");
    EXPECT_EQ(full->choices, (QStringList{"H.264 · plays everywhere", "HEVC · smaller files"}));
    EXPECT_EQ(full->width, 380);

    // The page images of a PDF are PNG or JPG whatever the machine writes.
    EXPECT_EQ(controlOf(optionItems(Tool::PdfToImages, options, limited), "renderFormat")->width, 124);
}

TEST(OptionsPanelModel, RowsThatFollowOtherOptions) {
    ToolOptions options;
    options.resizeMode = ResizeMode::Percent;
    // The mode swaps one number field for another in the same row. Percent and pixels are separate
    // fields of the record, each with its own range.
    const auto percent = controlOf(optionItems(Tool::Resize, options, {}), "resizePercent");
    ASSERT_TRUE(percent);
    EXPECT_EQ(percent->text, "%");
    EXPECT_EQ(percent->lower, 1);
    EXPECT_EQ(percent->upper, 1000);
    EXPECT_FALSE(controlOf(optionItems(Tool::Resize, options, {}), "resizePixels"));

    options.compressLimitSize = false;
    const auto side = controlOf(optionItems(Tool::Compress, options, {}), "compressMaxSide");
    // Switching the limit off disables the field but keeps it in the list, unlike the scale and
    // bitrate pickers below, which are dropped when they don't apply.
    EXPECT_FALSE(side->enabled);
    EXPECT_EQ(side->number, 2560) << "greyed out, still showing its number";
    EXPECT_EQ(side->lower, 16);

    options.svgFormat = SVGExportFormat::Pdf;
    const auto svg = optionItems(Tool::ExportSVG, options, {});
    EXPECT_FALSE(controlOf(svg, "svgScale"));
    EXPECT_EQ(notes(svg).front().label, "PDFs stay vector, so they print and scale without losing sharpness.");

    options.audioFormat = AudioFormat::Flac;
    const auto flac = optionItems(Tool::ConvertAudio, options, {});
    EXPECT_FALSE(controlOf(flac, "audioBitrate"));
    // FLAC keeps the Quality row but fills it with plain text instead of the bitrate picker, so
    // the lookup by label succeeds where the one by field finds nothing.
    EXPECT_EQ(rowLabelled(flac, QStringLiteral("Quality"))->controls.front().text,
              "Lossless: same sample rate, 16- or 24-bit like the original");
    EXPECT_TRUE(notes(flac).front().label.startsWith(QStringLiteral("Lossless: every detail")));

    OptionsCapabilities withoutLame;
    withoutLame.mp3EncoderAvailable = false;
    options.audioFormat = AudioFormat::M4a;
    EXPECT_EQ(notes(optionItems(Tool::ConvertAudio, options, withoutLame)).size(), 1u) << "M4A needs no MP3 encoder";
    options.audioFormat = AudioFormat::Mp3;
    // The encoder warning depends on the chosen format as well as on the machine: MP3 adds it to
    // the one note that M4A shows.
    EXPECT_EQ(notes(optionItems(Tool::ConvertAudio, options, withoutLame)).size(), 2u);

    options.audioVideoPicture = AudioVideoPicture::ChosenImage;
    // Index 1 is the row right after Picture. Without a path its text and button are tied to no
    // field; once a path is set, a thumbnail comes first and the text takes the field
    // audioVideoImagePath.
    EXPECT_EQ(outline(optionItems(Tool::AudioToVideo, options, {}))[1], "|text:,button:");
    options.audioVideoImagePath = "/music/covers/Blue hour.png";
    const auto chosen = optionItems(Tool::AudioToVideo, options, {});
    EXPECT_EQ(outline(chosen)[1], "|thumb:audioVideoImagePath,text:audioVideoImagePath,button:");
    // Only the file name is shown, without the folders before it.
    EXPECT_EQ(chosen[1].controls[1].text, "Blue hour.png");
    EXPECT_EQ(chosen[1].controls[2].action, OptionAction::ChooseAudioVideoImage);
}

// A record can hold a value that matches no choice, such as 200 dpi where 72, 150 and 300 are
// offered. The picker then reports -1 instead of moving to the nearest choice.
TEST(OptionsPanelModel, StoredValuesOutsideTheChoicesSelectNothing) {
    ToolOptions options;
    options.vectorColors = 7;
    options.svgScale = 9;
    options.renderDPI = 200;
    options.audioBitrate = 160;
    // A valid TransformAction, but not one of the turns offered for a PDF.
    options.pdfRotate = TransformAction::FlipHorizontal;
    EXPECT_EQ(controlOf(optionItems(Tool::Vectorize, options, {}), "vectorColors")->selected, -1);
    EXPECT_EQ(controlOf(optionItems(Tool::ExportSVG, options, {}), "svgScale")->selected, -1);
    EXPECT_EQ(controlOf(optionItems(Tool::PdfToImages, options, {}), "renderDPI")->selected, -1);
    EXPECT_EQ(controlOf(optionItems(Tool::VideoToMP3, options, {}), "audioBitrate")->selected, -1);
    EXPECT_EQ(controlOf(optionItems(Tool::RotatePDF, options, {}), "pdfRotate")->selected, -1);

    const auto dpi = controlOf(optionItems(Tool::PdfToImages, ToolOptions(), {}), "renderDPI");
    EXPECT_EQ(dpi->choices, (QStringList{"72 dpi (screen)", "150 dpi (standard)", "300 dpi (print)"}));
    // Index 1 of the three choices, so the default is 150 dpi.
    EXPECT_EQ(dpi->selected, 1);
    const auto scale = controlOf(optionItems(Tool::ExportSVG, ToolOptions(), {}), "svgScale");
    EXPECT_EQ(scale->choices, (QStringList{"1×", "2×", "3×", "4×"}));
    const auto bitrate = controlOf(optionItems(Tool::VideoToMP3, ToolOptions(), {}), "audioBitrate");
    EXPECT_EQ(bitrate->choices, (QStringList{"128 kbps", "192 kbps", "256 kbps", "320 kbps"}));
}

TEST(OptionsPanelModel, PickersWriteOnlyTheirOwnField) {
    ToolOptions options;
    // The callback gets a position in the choices, not a value: 2 means a half turn here, while
    // further down 2 becomes 300 dpi and 3 becomes 320 kbps.
    choose(options, Tool::RotatePDF, "pdfRotate", 2);
    EXPECT_EQ(options.pdfRotate, TransformAction::Rotate180);
    EXPECT_EQ(options.transform, TransformAction::RotateRight) << "the image tool's rotation is a field of its own";
    choose(options, Tool::PdfToImages, "renderDPI", 2);
    EXPECT_EQ(options.renderDPI, 300);
    choose(options, Tool::ConvertAudio, "audioBitrate", 3);
    EXPECT_EQ(options.audioBitrate, 320);
    // One bitrate for the three tools that have one.
    EXPECT_EQ(controlOf(optionItems(Tool::AudioToVideo, options, {}), "audioBitrate")->selected, 3);
    // A fresh record with just these three fields changed must equal the edited one, so a picker
    // that also wrote to another compared field would fail here.
    ToolOptions expected;
    expected.pdfRotate = TransformAction::Rotate180;
    expected.renderDPI = 300;
    expected.audioBitrate = 320;
    EXPECT_EQ(options, expected);
}

TEST(OptionsPanelModel, VideoPresetsTurnCustomWhenQualityOrResolutionChange) {
    const auto pillShown = [](const ToolOptions& options) {
        const auto items = optionItems(Tool::CompressVideo, options, {});
        // The pill stays in the row at index 1, after the segments, and only its visible flag
        // changes.
        return rowLabelled(items, QStringLiteral("Preset"))->controls[1].visible;
    };
    const auto selectedPreset = [](const ToolOptions& options) {
        return controlOf(optionItems(Tool::CompressVideo, options, {}), "videoPreset")->selected;
    };
    ToolOptions options;
    EXPECT_FALSE(pillShown(options));
    EXPECT_EQ(selectedPreset(options), 1);

    // A preset sets quality and resolution together. Index 2 writes 0.85 and the original
    // resolution, and no pill appears because both values still agree with the preset.
    choose(options, Tool::CompressVideo, "videoPreset", 2);  // High Quality
    EXPECT_EQ(options.videoQuality, 0.85);
    EXPECT_EQ(options.videoResolution, VideoResolution::Original);
    EXPECT_FALSE(pillShown(options));

    choose(options, Tool::CompressVideo, "videoPreset", 1);  // Balanced
    // 0.6 doesn't match the preset, so it turns to Custom. Custom has no segment of its own, hence
    // the selection of -1.
    slide(options, Tool::CompressVideo, "videoQuality", 0.6);
    EXPECT_EQ(options.videoPreset, VideoPreset::Custom);
    EXPECT_TRUE(pillShown(options));
    EXPECT_EQ(selectedPreset(options), -1);
    // The nearest whole percent would be 56, so the slider's steps are wider than one percent.
    // With the resolution untouched, 0.55 agrees with Balanced again and the preset returns by
    // itself.
    slide(options, Tool::CompressVideo, "videoQuality", 0.5649);  // lands on the step of 55 %
    EXPECT_DOUBLE_EQ(options.videoQuality, 0.55);
    EXPECT_EQ(options.videoPreset, VideoPreset::Balanced);
    EXPECT_FALSE(pillShown(options));

    choose(options, Tool::CompressVideo, "videoPreset", 0);      // Smaller File
    // Smaller File stands for 0.3 at 720p. Changing only the resolution makes the preset Custom
    // and leaves 0.3 alone; going back to 720p restores the pair and with it the preset.
    choose(options, Tool::CompressVideo, "videoResolution", 2);  // 1080p
    EXPECT_EQ(options.videoPreset, VideoPreset::Custom);
    EXPECT_DOUBLE_EQ(options.videoQuality, 0.3);
    choose(options, Tool::CompressVideo, "videoResolution", 3);  // back to 720p
    EXPECT_EQ(options.videoPreset, VideoPreset::Smaller);

    const auto items = optionItems(Tool::CompressVideo, options, {});
    EXPECT_EQ(controlOf(items, "videoQuality")->text, "30%");
    EXPECT_EQ(rowLabelled(items, QStringLiteral("Preset"))->controls[1].help,
              "You’ve changed the resolution or quality. Pick a preset to go back to it.");
    // The "Custom" pill is shown and hidden in place: it must not change the panel's shape.
    ToolOptions custom = options;
    // Only the quality is given, so the resolution stays as it is. Equal shapes for the two lists
    // are what lets the panel update its widgets in place instead of rebuilding them.
    custom.setVideo(0.9, std::nullopt);
    EXPECT_EQ(optionItemsShape(optionItems(Tool::CompressVideo, custom, {})), optionItemsShape(items));

    // The HEVC note comes last when it is present, so back() is enough to tell whether it is
    // there.
    EXPECT_FALSE(notes(items).back().label.startsWith(QStringLiteral("HEVC")));
    options.videoCodec = VideoCodec::Hevc;
    EXPECT_TRUE(notes(optionItems(Tool::CompressVideo, options, {})).back().label.startsWith(
        QStringLiteral("HEVC files are about 40% smaller")));
}

TEST(OptionsPanelModel, OutputRowsShowTheChosenFolderWithATilde) {
    ToolOptions options;
    // Grayscale has a single note and no rows of its own, so the list runs note, divider, "Save
    // to", which puts that row at index 2.
    EXPECT_EQ(outline(optionItems(Tool::Grayscale, options, {}))[2], "Save to|popup:outputLocation");
    const auto location = controlOf(optionItems(Tool::Grayscale, options, {}), "outputLocation");
    EXPECT_EQ(location->choices, (QStringList{"Next to the original", "In a “Quarrix Output” folder", "In a folder I choose"}));
    EXPECT_EQ(location->width, 220);

    options.outputLocation = OutputLocation::Custom;
    auto items = optionItems(Tool::Grayscale, options, {});
    // Points into items, so it has to be looked up again once items is assigned a new list; the
    // old pointer would dangle.
    const OptionItem* saveTo = rowLabelled(items, QStringLiteral("Save to"));
    ASSERT_EQ(saveTo->controls.size(), 3u);
    // An empty path gives a placeholder in the secondary style. A real path, as below, is shown in
    // the normal style.
    EXPECT_EQ(saveTo->controls[1].text, "No folder chosen");
    EXPECT_TRUE(saveTo->controls[1].secondary);
    EXPECT_EQ(saveTo->controls[2].text, "Choose…");
    EXPECT_EQ(saveTo->controls[2].action, OptionAction::ChooseOutputFolder);

    // The home folder is that of the machine running the test and must come back as a tilde. The
    // umlaut checks that the path survives the trip through std::string as UTF-8.
    options.customOutputPath = (QDir::homePath() + QStringLiteral("/Exports/März")).toStdString();
    items = optionItems(Tool::Grayscale, options, {});
    saveTo = rowLabelled(items, QStringLiteral("Save to"));
    EXPECT_EQ(saveTo->controls[1].text, "~/Exports/März");
    EXPECT_FALSE(saveTo->controls[1].secondary);
    EXPECT_TRUE(saveTo->controls[1].elided);

    options.outputLocation = OutputLocation::Subfolder;
    EXPECT_EQ(rowLabelled(optionItems(Tool::Grayscale, options, {}), QStringLiteral("Save to"))->controls.size(), 1u);
    // items is still the list built for the custom folder; changing the record afterwards doesn't
    // touch it.
    EXPECT_EQ(items.back().controls.front().text, "Originals are never changed");
    EXPECT_EQ(items.back().controls.front().symbol, "lock.shield");
}

TEST(OptionTexts, PercentagesNumbersAndPaths) {
    EXPECT_EQ(OptionTexts::percent(0.6), "60%");
    // Halves round up: 87.5 becomes 88. In a double, 0.145 times 100 comes out just below 14.5, so
    // simply rounding that product would give 14 and fail the next line.
    EXPECT_EQ(OptionTexts::percent(0.875), "88%");
    EXPECT_EQ(OptionTexts::percent(0.145), "15%");
    EXPECT_EQ(OptionTexts::percent(0.1), "10%");
    EXPECT_EQ(OptionTexts::percent(1.0), "100%");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const char* text;
        // A reference, so both locales have to outlive the table, which they do by being declared
        // before it.
        const QLocale& locale;
        std::optional<std::int64_t> parsed;
    };
    // The same character changes its meaning with the locale: a comma groups thousands in English
    // but marks decimals in German, so the German "1,5" is a fraction and is refused, not read as
    // 15. Outer blanks are ignored, while stray letters make the whole text invalid. A negative
    // number comes back as it is, because parsing applies no range.
    const Case cases[] = {
        {"1,500", english, 1500}, {"1.500", german, 1500}, {"1500", german, 1500}, {" 800 ", english, 800},
        {"abc", english, std::nullopt}, {"", english, std::nullopt}, {"1.5", english, std::nullopt},
        {"1,5", german, std::nullopt}, {"-3", english, -3}, {"12px", english, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.locale.name().toStdString());
        EXPECT_EQ(OptionTexts::parseWholeNumber(QString::fromUtf8(c.text), c.locale), c.parsed);
    }
    EXPECT_EQ(OptionTexts::wholeNumber(30000, english), "30,000");
    // The bounds are grouped by the locale's rules, while the unit is passed in by the caller and
    // appended as given.
    EXPECT_EQ(OptionTexts::rangeHelp(1, 30000, QStringLiteral("px"), english), "1–30,000 px");
    EXPECT_EQ(OptionTexts::rangeHelp(16, 30000, QStringLiteral("px"), german), "16–30.000 px");

    EXPECT_EQ(OptionTexts::abbreviatedPath("/home/ana/Exports", "/home/ana"), "~/Exports");
    EXPECT_EQ(OptionTexts::abbreviatedPath("/home/ana", "/home/ana"), "~");
    // Equal leading characters aren't enough: this path begins with "/home/ana" but names another
    // folder, so the match has to end at a separator or at the end of the path.
    EXPECT_EQ(OptionTexts::abbreviatedPath("/home/anabel/Exports", "/home/ana"), "/home/anabel/Exports");
    // A home folder of "/" is a prefix of every absolute path, so it must shorten nothing.
    EXPECT_EQ(OptionTexts::abbreviatedPath("/srv/out", "/"), "/srv/out");
}

}  // namespace
}  // namespace quarrix
