// The rows of the video and audio tools, video compression with its presets included.
#include "window/private/option_item_builders.h"
#include "window/private/option_tables.h"

#include <cmath>

namespace quarrix {
namespace {

using namespace OptionBuilders;

// MP3 from video, audio conversion and audio to video all call this. They therefore share one
// stored bitrate, and a choice made in one tool shows up in the other two.
OptionControl bitratePicker(const ToolOptions& options) {
    return numberChoices(&ToolOptions::audioBitrate, options, QStringLiteral(" kbps"), 380);
}

// Callers add this only when the MP3 encoder is missing. Audio conversion also requires MP3 to be
// the selected format, so the other formats never show it.
OptionItem mp3EncoderWarning() {
    return note(QStringLiteral("This copy of Quarrix is missing its MP3 encoder, so it can’t make MP3s. Install the "
                               "libmp3lame0 package to fix it, or choose M4A, which needs nothing extra."),
                "exclamationmark.triangle");
}

// The quality the video slider stores: the nearest multiple of 0.05, so every preset can be
// reached by hand.
double videoSliderStep(double value) { return std::round(value * 20) / 20; }

// Builds the rows from the options as they are at the moment of the call. Preset, resolution and
// quality depend on each other, so their callbacks go through applyVideoPreset and setVideo
// instead of writing one field. The callbacks set here capture nothing from `options` and change
// only the record handed to them.
std::vector<OptionItem> compressVideo(const ToolOptions& options, const OptionsCapabilities& capabilities) {
    OptionControl preset = enumPicker(ControlKind::Segmented, "videoPreset", &ToolOptions::videoPreset, options,
                                      videoPresetChoices(), 360);
    // Replaces the callback enumPicker installed, which would assign videoPreset and nothing else.
    // The index counts positions in videoPresetChoices(), the same list that titled the segments,
    // so both must keep using that list. An index outside it makes at() throw.
    preset.choose = [](ToolOptions& changed, int index) {
        changed.applyVideoPreset(videoPresetChoices().at(std::size_t(index)));
    };
    // The pill is part of the row in every state and only its visible flag follows the stored
    // preset. It has no callback: Custom is shown here, not picked.
    OptionControl custom;
    custom.kind = ControlKind::Pill;
    custom.field = "videoPreset";
    custom.text = QStringLiteral("Custom");
    custom.symbol = "slider.horizontal.3";
    custom.help = QStringLiteral("You’ve changed the resolution or quality. Pick a preset to go back to it.");
    custom.visible = options.videoPreset == VideoPreset::Custom;

    OptionControl resolution = enumPicker(ControlKind::PopUp, "videoResolution", &ToolOptions::videoResolution,
                                          options, allCases<VideoResolution>(), 160);
    // The first argument of setVideo is the quality and the second the resolution. Passing nullopt
    // for the quality says that only the resolution was picked. Here too the index must refer to
    // the same list that filled the pop-up.
    resolution.choose = [](ToolOptions& changed, int index) {
        changed.setVideo(std::nullopt, allCases<VideoResolution>().at(std::size_t(index)));
    };
    OptionControl never = caption(QStringLiteral("Videos are never made bigger."));
    never.small = true;

    OptionControl quality;
    quality.kind = ControlKind::VideoQualitySlider;
    quality.field = "videoQuality";
    quality.width = 200;
    // The slider and its label show the stored quality unrounded. Rounding happens only when a new
    // value comes in through slide.
    quality.value = options.videoQuality;
    quality.text = OptionTexts::percent(options.videoQuality);
    // The raw position is rounded before it is stored: 0.63 * 20 = 12.6, rounds to 13, and 13 / 20
    // gives 0.65. The resolution is passed as nullopt, the mirror image of the resolution
    // callback.
    quality.slide = [](ToolOptions& changed, double value) { changed.setVideo(videoSliderStep(value), std::nullopt); };

    // Only the kind is set: the item marks where the estimate goes and carries no text or
    // controls.
    OptionItem estimate;
    estimate.kind = OptionItem::Kind::EstimateSlot;

    QString explanation;
    // This sentence depends on the stored codec, not on whether HEVC can be encoded here. It ends
    // in a space because the general text is appended straight after it; with H.264 the note is
    // the general text alone.
    if (options.videoCodec == VideoCodec::Hevc)
        explanation = QStringLiteral("HEVC files are about 40% smaller at the same quality and play on Apple devices and "
                                     "most newer ones; use H.264 for older PCs and TVs. ");
    explanation += QStringLiteral("MOV videos stay MOV and everything else becomes MP4, with “-compressed” added to the "
                                  "name. Rotation, frame rate, creation date and location are kept, and HDR stays HDR "
                                  "with HEVC. A video that can’t get smaller is skipped. Stop ends the video being "
                                  "compressed without leaving a partial file.");
    return {row(QStringLiteral("Preset"), {preset, custom}),
            row(QStringLiteral("Resolution"), {resolution, never}),
            row(QStringLiteral("Quality"), {quality}),
            row(QStringLiteral("Format"), {codecPicker("videoCodec", &ToolOptions::videoCodec, options,
                                                       capabilities.hevcAvailable)}),
            row(QString(), {switchControl(QStringLiteral("Keep the sound"), "videoKeepAudio",
                                          &ToolOptions::videoKeepAudio, options)}),
            estimate,
            note(explanation)};
}

// Bound to mp4Codec, while video compression uses videoCodec, so choosing a codec in one tool
// leaves the other alone.
std::vector<OptionItem> videoToMP4(const ToolOptions& options, const OptionsCapabilities& capabilities) {
    return {row(QStringLiteral("If re-encoded"),
                {codecPicker("mp4Codec", &ToolOptions::mp4Codec, options, capabilities.hevcAvailable)}),
            note(QStringLiteral("H.264 and HEVC videos with AAC sound are copied into the MP4 as they are: fast, and "
                                "nothing is lost. Others (ProRes, older formats, other sound) are re-encoded at high "
                                "quality and full size. Creation date and location are kept. Videos that are already "
                                "MP4 are skipped."))};
}

// Gives two items when the encoder is present and three when it is missing, with the warning
// between the quality row and the closing note.
std::vector<OptionItem> videoToMP3(const ToolOptions& options, const OptionsCapabilities& capabilities) {
    std::vector<OptionItem> items{row(QStringLiteral("Quality"), {bitratePicker(options)})};
    if (!capabilities.mp3EncoderAvailable) items.push_back(mp3EncoderWarning());
    items.push_back(note(QStringLiteral("Each video’s sound is saved as an MP3 with the same name. 192 kbps sounds like "
                                        "the original to most ears; 320 kbps is the most MP3 allows. Videos without "
                                        "sound are skipped.")));
    return items;
}

// The frame rate is picked from the choices in the options table, while the width is a number
// field held to a range from that table.
std::vector<OptionItem> videoToGIF(const ToolOptions& options) {
    return {row(QStringLiteral("Frame rate"), {numberChoices(&ToolOptions::gifFPS, options, QStringLiteral(" fps"), 240)}),
            row(QStringLiteral("Width"), {numberField(&ToolOptions::gifWidth, options, QStringLiteral("px"))}),
            note(QStringLiteral("GIFs loop and play anywhere, but get big quickly: keep clips short, and use a lower "
                                "frame rate or width for smaller files."))};
}

// Takes no options because the tool has nothing to set: the single note is the same every time.
std::vector<OptionItem> gifToVideo() {
    return {note(QStringLiteral("Saves an MP4 (H.264) that plays everywhere, often many times smaller than the GIF. "
                                "Each frame keeps its timing. Transparent areas become white."))};
}

std::vector<OptionItem> convertAudio(const ToolOptions& options, const OptionsCapabilities& capabilities) {
    std::vector<OptionItem> items{row(QStringLiteral("Convert to"),
                                      {enumPicker(ControlKind::Segmented, "audioFormat", &ToolOptions::audioFormat,
                                                  options, allCases<AudioFormat>(), 420)})};
    // The quality row exists for every format and only its content changes: a bitrate picker for
    // lossy formats, a fixed caption for lossless ones. The stored bitrate is not touched, so it
    // is still there when a lossy format is picked again.
    if (isLossy(options.audioFormat)) {
        items.push_back(row(QStringLiteral("Quality"), {bitratePicker(options)}));
    } else {
        items.push_back(row(QStringLiteral("Quality"),
                            {caption(QStringLiteral("Lossless: same sample rate, 16- or 24-bit like the original"),
                                     "checkmark.seal")}));
    }
    if (options.audioFormat == AudioFormat::Mp3 && !capabilities.mp3EncoderAvailable)
        items.push_back(mp3EncoderWarning());
    // Two functions named note meet here. The inner one takes the audio format and returns its
    // text; the outer one turns the joined text into an option item. The second literal starts
    // with a space to separate the two parts.
    items.push_back(note(toQString(note(options.audioFormat)) +
                         QStringLiteral(" Files already in that format are skipped. Title, artist, album and cover art "
                                        "are kept in MP3 and M4A. Turning an MP3 or M4A into WAV, AIFF or FLAC can’t "
                                        "bring back detail it has already lost.")));
    return items;
}

std::vector<OptionItem> audioToVideo(const ToolOptions& options) {
    std::vector<OptionItem> items{row(QStringLiteral("Picture"),
                                      {enumPicker(ControlKind::Segmented, "audioVideoPicture",
                                                  &ToolOptions::audioVideoPicture, options,
                                                  allCases<AudioVideoPicture>(), 380)})};
    // The image row appears only while a chosen image is the selected picture. Selecting another
    // picture drops the row, but nothing here clears the stored path.
    if (options.audioVideoPicture == AudioVideoPicture::ChosenImage) {
        std::vector<OptionControl> chosen;
        // The path is optional and is dereferenced only inside this branch. Without it a caption
        // takes the place of the thumbnail and name, and the button follows in both cases.
        if (options.audioVideoImagePath) {
            const QString path = QString::fromStdString(*options.audioVideoImagePath);
            OptionControl thumbnail;
            thumbnail.kind = ControlKind::Thumbnail;
            thumbnail.field = "audioVideoImagePath";
            thumbnail.text = path;
            thumbnail.width = 28;
            chosen.push_back(thumbnail);
            // Section -1 is the part after the last slash, so "/music/cover.png" shows as
            // "cover.png". The false makes the caption primary instead of secondary text.
            OptionControl name = caption(path.section(u'/', -1), {}, false);
            // caption() has no parameter for a field, so it is set by hand, to the same one as the
            // thumbnail.
            name.field = "audioVideoImagePath";
            name.elided = true;
            chosen.push_back(name);
        } else {
            chosen.push_back(caption(QStringLiteral("No image chosen yet")));
        }
        // The button names an action instead of carrying a callback, so the code that handles the
        // action has to ask for the image and store its path.
        OptionControl choose;
        choose.kind = ControlKind::Button;
        choose.text = QStringLiteral("Choose Image…");
        choose.action = OptionAction::ChooseAudioVideoImage;
        chosen.push_back(choose);
        items.push_back(row(QString(), std::move(chosen)));
    }
    items.push_back(row(QStringLiteral("Sound quality"), {bitratePicker(options)}));
    items.push_back(note(QStringLiteral("Makes an MP4 video for sharing and uploading (YouTube, Instagram, WhatsApp): the "
                                        "sound as AAC, with the picture shown for its whole length. Cover art comes from "
                                        "the audio file; without any, the picture is black. “No picture” makes an MP4 "
                                        "with only the sound.")));
    return items;
}

}  // namespace

// Picks the row builder for a tool and passes on only what that builder reads. Some rows depend on
// current values, such as the lossless caption or the image row, so the list must be built again
// after an option changes. A tool outside this group gets an empty list.
std::vector<OptionItem> mediaToolItems(Tool tool, const ToolOptions& options, const OptionsCapabilities& capabilities) {
    switch (tool) {
    case Tool::CompressVideo:
        return compressVideo(options, capabilities);
    case Tool::VideoToMP4:
        return videoToMP4(options, capabilities);
    case Tool::VideoToMP3:
        return videoToMP3(options, capabilities);
    case Tool::VideoToGIF:
        return videoToGIF(options);
    case Tool::GifToVideo:
        return gifToVideo();
    case Tool::ConvertAudio:
        return convertAudio(options, capabilities);
    case Tool::AudioToVideo:
        return audioToVideo(options);
    default:
        return {};
    }
}

}  // namespace quarrix
