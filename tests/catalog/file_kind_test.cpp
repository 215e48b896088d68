#include "catalog/file_kind.h"

#include <gtest/gtest.h>

namespace quarrix {

TEST(FileKind, FromTheNameAlone) {
    struct Case {
        const char* name;
        std::optional<InputKind> kind;
    };
    const Case cases[] = {
        {"Photo.JPG", InputKind::Image},
        {"photo.jpeg", InputKind::Image},
        {"shot.HEIC", InputKind::Image},
        {"scan.tif", InputKind::Image},
        {"clip.GIF", InputKind::Gif},
        {"logo.svg", InputKind::Svg},
        {"data.json", InputKind::Lottie},
        {"anim.lottie", InputKind::Lottie},
        {"notes.MD", InputKind::Document},
        {"page.htm", InputKind::Document},
        {"letter.docx", InputKind::Document},
        {"report.pdf", InputKind::Pdf},
        {"song.m4a", InputKind::Audio},
        {"take.flac", InputKind::Audio},
        {"movie.mp4", InputKind::Video},
        {"movie.mov", InputKind::Video},
        {"README", std::nullopt},
        {"archive.tar.unknownext", std::nullopt},
        {"trailing.", std::nullopt},
        {"sheet.zip", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileKind(std::filesystem::path("/some/folder") / c.name), c.kind);
    }
}

TEST(FileKind, NeverReadsTheFile) {
    // A JSON name is Lottie even when nothing exists there; a folder-like path still goes by name.
    EXPECT_EQ(fileKind("/does/not/exist/data.json"), InputKind::Lottie);
    EXPECT_EQ(fileKind("relative/picture.png"), InputKind::Image);
}

TEST(FileKind, AcceptsFollowsTheKindRules) {
    using K = InputKind;
    struct Case {
        const char* name;
        K wanted;
        std::optional<K> actual;
        bool accepted;
    };
    const Case cases[] = {
        {"image tools take images", K::Image, K::Image, true},
        {"image tools take GIFs", K::Image, K::Gif, true},
        {"image tools refuse SVGs", K::Image, K::Svg, false},
        {"image tools refuse PDFs", K::Image, K::Pdf, false},
        {"OCR takes images", K::ImageOrPDF, K::Image, true},
        {"OCR takes GIFs", K::ImageOrPDF, K::Gif, true},
        {"OCR takes PDFs", K::ImageOrPDF, K::Pdf, true},
        {"OCR refuses documents", K::ImageOrPDF, K::Document, false},
        {"Markdown takes documents", K::DocumentOrPDF, K::Document, true},
        {"Markdown takes PDFs", K::DocumentOrPDF, K::Pdf, true},
        {"Markdown refuses images", K::DocumentOrPDF, K::Image, false},
        {"GIF tool takes only GIFs", K::Gif, K::Gif, true},
        {"GIF tool refuses images", K::Gif, K::Image, false},
        {"PDF tools refuse images", K::Pdf, K::Image, false},
        {"video takes video", K::Video, K::Video, true},
        {"audio refuses video", K::Audio, K::Video, false},
        {"no kind is never taken", K::Image, std::nullopt, false},
        {"no kind is never taken by OCR", K::ImageOrPDF, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(accepts(c.wanted, c.actual), c.accepted);
    }
}

TEST(FileKind, GifIsTakenByExactlyTheToolsThatShouldTakeIt) {
    const auto gif = fileKind("clip.GIF");
    for (Tool tool : allTools()) {
        const InputKind wanted = inputKind(tool);
        const bool expected = wanted == InputKind::Image || wanted == InputKind::ImageOrPDF || wanted == InputKind::Gif;
        EXPECT_EQ(accepts(wanted, gif), expected) << rawValue(tool);
    }
    const auto pdf = fileKind("report.pdf");
    EXPECT_TRUE(accepts(inputKind(Tool::ExtractText), pdf));
    EXPECT_TRUE(accepts(inputKind(Tool::Markdown), pdf));
    EXPECT_FALSE(accepts(inputKind(Tool::Vectorize), fileKind("logo.svg")));
}

}  // namespace quarrix
