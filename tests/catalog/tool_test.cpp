/*
 * Pins the catalogue of tools, their categories and their input kinds to literal tables. The main
 * test walks allTools() beside the expected rows, comparing the properties of each tool and
 * parsing its two names back to the same tool. The other tests cover exact texts, names that must
 * not parse, category order and the wording used in messages. Renaming or reordering an entry in
 * the catalogue therefore means changing the matching row here.
 */
#include "catalog/tool.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quarrix {

TEST(Tool, TableHoldsEveryToolInOrderWithItsNames) {
    struct Row {
        const char* rawValue;
        const char* title;
        const char* cliName;
        ToolCategory category;
        InputKind input;
    };
    using C = ToolCategory;
    using K = InputKind;
    // Row position matters, since row i is compared with allTools()[i]; a new tool needs its row
    // at the same place as in the catalogue.
    const Row expected[] = {
        {"removeBackground", "Remove Background", "remove-bg", C::Image, K::Image},
        {"convert", "Convert Format", "convert", C::Image, K::Image},
        {"resize", "Resize", "resize", C::Image, K::Image},
        {"compress", "Compress", "compress", C::Image, K::Image},
        {"rotate", "Rotate & Flip", "rotate", C::Image, K::Image},
        {"grayscale", "Black & White", "grayscale", C::Image, K::Image},
        {"stripMetadata", "Remove Metadata", "strip-metadata", C::Image, K::Image},
        {"imagesToPDF", "Images to PDF", "images-to-pdf", C::Pdf, K::Image},
        {"pdfToImages", "PDF to Images", "pdf-to-images", C::Pdf, K::Pdf},
        {"mergePDFs", "Merge PDFs", "merge-pdfs", C::Pdf, K::Pdf},
        {"splitPDF", "Split PDF", "split-pdf", C::Pdf, K::Pdf},
        {"compressPDF", "Compress PDF", "compress-pdf", C::Pdf, K::Pdf},
        {"ocrPDF", "Make PDF Searchable", "ocr-pdf", C::Pdf, K::Pdf},
        {"rotatePDF", "Rotate PDF", "rotate-pdf", C::Pdf, K::Pdf},
        {"protectPDF", "Password-Protect PDF", "protect-pdf", C::Pdf, K::Pdf},
        {"editPDF", "Edit PDF", "edit-pdf", C::Pdf, K::Pdf},
        {"extractText", "Extract Text (OCR)", "extract-text", C::Text, K::ImageOrPDF},
        {"markdown", "Text \u21c4 Markdown", "markdown", C::Text, K::DocumentOrPDF},
        {"optimizeLottie", "Optimize Lottie", "optimize-lottie", C::Editor, K::Lottie},
        {"dotLottie", "Lottie \u21c4 dotLottie", "dotlottie", C::Editor, K::Lottie},
        {"vectorize", "Raster to Vector", "vectorize", C::Editor, K::Image},
        {"exportSVG", "SVG to PNG / PDF", "export-svg", C::Editor, K::Svg},
        {"compressVideo", "Compress Video", "compress-video", C::Media, K::Video},
        {"videoToMP4", "Video to MP4", "video-to-mp4", C::Media, K::Video},
        {"videoToMP3", "Video to MP3", "video-to-mp3", C::Media, K::Video},
        {"videoToGIF", "Video to GIF", "video-to-gif", C::Media, K::Video},
        {"gifToVideo", "GIF to Video", "gif-to-video", C::Media, K::Gif},
        {"convertAudio", "Convert Audio", "convert-audio", C::Media, K::Audio},
        {"audioToVideo", "Audio to MP4", "audio-to-mp4", C::Media, K::Audio},
    };
    // Stops the test on a length mismatch, because the loop below indexes allTools() by the length
    // of the expected table.
    ASSERT_EQ(allTools().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Tool tool = allTools()[i];
        const Row& row = expected[i];
        SCOPED_TRACE(row.rawValue);
        EXPECT_EQ(rawValue(tool), row.rawValue);
        EXPECT_EQ(title(tool), row.title);
        EXPECT_EQ(cliName(tool), row.cliName);
        EXPECT_EQ(category(tool), row.category);
        EXPECT_EQ(inputKind(tool), row.input);
        // Parsing each name back to its own tool also shows that names are unique: if two tools
        // shared one, the lookup could return only one of them and the other row would fail.
        EXPECT_EQ(toolFromRawValue(row.rawValue), tool);
        EXPECT_EQ(toolFromCliName(row.cliName), tool);
        // The editor flag is checked for every tool, so exactly one of them, EditPDF, may have it.
        EXPECT_EQ(opensEditor(tool), tool == Tool::EditPDF);
        EXPECT_FALSE(subtitle(tool).empty());
        EXPECT_FALSE(symbol(tool).empty());
    }
}

TEST(Tool, SubtitlesAndSymbolsKeepTheirExactText) {
    EXPECT_EQ(subtitle(Tool::Convert), "JPG \u2194 PNG, HEIC or WebP to JPG, TIFF and more.");
    EXPECT_EQ(subtitle(Tool::Rotate), "Rotate 90\u00b0/180\u00b0 or mirror images.");
    EXPECT_EQ(subtitle(Tool::AudioToVideo),
              "Turn MP3s and other audio into MP4 videos, with a still picture, for sharing and uploading.");
    EXPECT_EQ(symbol(Tool::OptimizeLottie), "gauge.with.dots.needle.67percent");
    // A set drops duplicates, so two tools with the same subtitle would leave it smaller than the
    // list of tools.
    std::set<std::string_view> subtitles;
    for (Tool tool : allTools()) subtitles.insert(subtitle(tool));
    EXPECT_EQ(subtitles.size(), allTools().size()) << "every tool has its own sentence";
}

// Raw names and command-line names are separate vocabularies: "editPDF" parses only as the first
// and "edit-pdf" only as the second. "convert" is spelled the same in both, so both lookups find
// it. Matching respects letter case and does not trim, as the trailing space in the last row
// shows.
TEST(Tool, NamesParseOnlyWhenExact) {
    struct Case {
        const char* text;
        std::optional<Tool> byRawValue;
        std::optional<Tool> byCliName;
    };
    const Case cases[] = {
        {"editPDF", Tool::EditPDF, std::nullopt},
        {"EditPDF", std::nullopt, std::nullopt},
        {"edit-pdf", std::nullopt, Tool::EditPDF},
        {"COMPRESS-PDF", std::nullopt, std::nullopt},
        {"convert", Tool::Convert, Tool::Convert},
        {"", std::nullopt, std::nullopt},
        {"removeBackground ", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(toolFromRawValue(c.text), c.byRawValue);
        EXPECT_EQ(toolFromCliName(c.text), c.byCliName);
    }
}

// The raw value of a category is the very text shown to the user, so rewording a heading also
// changes what toolCategoryFromRawValue accepts. The short form "image" is therefore no category.
TEST(ToolCategory, DisplayNamesAreRawValuesInInterfaceOrder) {
    // Text comes last here, although its tools stand before the editor and media tools in the
    // catalogue. The category order thus cannot be derived from allTools().
    const std::pair<ToolCategory, const char*> expected[] = {
        {ToolCategory::Image, "Image Tools"},  {ToolCategory::Pdf, "PDF Tools"}, {ToolCategory::Editor, "Editor Tools"},
        {ToolCategory::Media, "Video & Audio"}, {ToolCategory::Text, "Text"},
    };
    ASSERT_EQ(allToolCategories().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(allToolCategories()[i], expected[i].first);
        EXPECT_EQ(rawValue(expected[i].first), expected[i].second);
        EXPECT_EQ(toolCategoryFromRawValue(expected[i].second), expected[i].first);
    }
    EXPECT_EQ(toolCategoryFromRawValue("image"), std::nullopt);
}

// A kind that accepts two sorts of file names both in the plural but falls back to the neutral
// "file" in the singular.
TEST(InputKind, NamesForMessages) {
    EXPECT_EQ(pluralName(InputKind::ImageOrPDF), "images or PDFs");
    EXPECT_EQ(singularName(InputKind::ImageOrPDF), "file");
    EXPECT_EQ(pluralName(InputKind::Lottie), "Lottie files");
    EXPECT_EQ(pluralName(InputKind::DocumentOrPDF), "documents or PDFs");
    EXPECT_EQ(singularName(InputKind::Audio), "audio file");
    EXPECT_EQ(symbol(InputKind::Gif), "photo.fill");
    // The tool table above uses nine input kinds, so this count includes one that no tool there
    // takes.
    EXPECT_EQ(allInputKinds().size(), 10u);
}

}  // namespace quarrix
