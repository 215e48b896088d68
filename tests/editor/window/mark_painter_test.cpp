// The editor draws a text mark the way the saved copy does: the same glyphs of the same faces in
// the same places. Each text is painted on screen and written into a flattened copy, and the two
// pictures must cover the same pixels.
#include "editor/signature.h"
#include "editor/window/mark_painter.h"
#include "platform/pdf/pdf_markup.h"
#include "platform/pdf/pdf_page_raster.h"
#include "support/pdf_fixtures.h"
#include "support/temp_folder.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

namespace quarrix {
namespace {

constexpr double scale = 2;
constexpr int pageWidth = 612;
constexpr int pageHeight = 792;

// Which pixels of a white page are inked: darker than mid grey.
std::vector<bool> inkOf(const QImage& image) {
    std::vector<bool> ink(size_t(image.width()) * size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink[size_t(y) * size_t(image.width()) + size_t(x)] = qGray(image.pixel(x, y)) < 128;
    return ink;
}

QImage painted(const pdf::Mark& mark) {
    QImage image(int(pageWidth * scale), int(pageHeight * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(0, pageHeight * scale);
    painter.scale(scale, -scale);
    editor::paintMark(painter, mark);
    return image;
}

QImage written(const pdf::Mark& mark, const std::filesystem::path& folder) {
    const auto blank = testing::writePdf(folder / "Blank.pdf", {{pageWidth, pageHeight, 0, ""}});
    const auto source = pdf::MarkupSource::open(blank);
    const auto copy = folder / "Copy.pdf";
    std::filesystem::remove(copy);
    pdf::CopyOptions options;
    options.flatten = true;
    pdf::MarkupSource::writeCopy({{&source, 0, 0, {mark}, {}}}, options, copy);
    pdf::PageRasterizer rasterizer;
    const pdf::RasterTile tile =
        rasterizer.render({copy, "", 0}, 0, scale, {0, 0, int(pageWidth * scale), int(pageHeight * scale)});
    QImage image(tile.samples.data(), tile.width, tile.height, tile.width * 3, QImage::Format_RGB888);
    return image.copy();
}

TEST(MarkPainter, TextIsPaintedInTheGlyphsAndPlacesTheCopyHolds) {
    testing::TempFolder folder;
    const std::string sample = "Zoë paid 50 € — Łódź Привет";
    struct Case {
        const char* name;
        std::optional<pdf::FontFace> face;
        std::string text;
    };
    std::vector<Case> cases{{"standard faces", std::nullopt, sample},
                            {"kerned pairs", std::nullopt, "AVAWAY Tová LTAVAYA"},
                            {"Arabic", std::nullopt, "مرحبا بالعالم"},
                            {"Arabic with vowel marks", std::nullopt, "مَرْحَبًا"},
                            {"Hebrew", std::nullopt, "שלום עולם"}};
    for (const char* script : {"Kristi", "KaushanScript-Regular"})
        if (auto face = pdf::installedFace(script)) cases.push_back({script, face, sample});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        pdf::Mark mark;
        mark.kind = pdf::MarkKind::FreeText;
        mark.text = test.text + "\nsecond line";
        mark.fontSize = 20;
        mark.face = test.face;
        mark.color = {0, 0, 0, 1};
        const pdf::TextBlock block = pdf::layoutText(mark.text, mark.face, mark.fontSize, 1000);
        mark.bounds = {60, 500, block.width + 10, block.height + 6};

        const std::vector<bool> screen = inkOf(painted(mark));
        const std::vector<bool> file = inkOf(written(mark, folder.path()));
        size_t both = 0, either = 0, onScreen = 0, inFile = 0;
        for (size_t i = 0; i < screen.size(); ++i) {
            both += screen[i] && file[i];
            either += screen[i] || file[i];
            onScreen += screen[i];
            inFile += file[i];
        }
        ASSERT_GT(onScreen, 1000u);
        // Anti-aliasing differs between the two renderers at the glyphs' edges only.
        EXPECT_NEAR(double(inFile) / double(onScreen), 1.0, 0.15);
        EXPECT_GT(double(both) / double(either), 0.6) << both << " of " << either;
    }
}

// Right-to-left text drawn as an independent shaper draws it: Qt's own text layout (HarfBuzz with
// its own bidirectional ordering) sets the line in the same face at the same size and place.
TEST(MarkPainter, RightToLeftTextIsJoinedAndOrderedAsQtSetsIt) {
    struct Case {
        const char* text;
        const char* family;  // the standard face that has the script
    };
    for (const Case& test : {Case{"مرحبا بالعالم", "DejaVu Sans"}, Case{"مَرْحَبًا", "DejaVu Sans"},
                             Case{"שלום עולם", "Liberation Sans"}}) {
        SCOPED_TRACE(test.text);
        pdf::Mark mark;
        mark.kind = pdf::MarkKind::FreeText;
        mark.text = test.text;
        mark.fontSize = 40;
        mark.color = {0, 0, 0, 1};
        const pdf::TextBlock block = pdf::layoutText(mark.text, std::nullopt, mark.fontSize, 1000);
        ASSERT_EQ(block.faces.size(), 1u);
        mark.bounds = {60, 500, block.width + 10, block.height + 6};

        QImage reference(int(pageWidth * scale), int(pageHeight * scale), QImage::Format_RGB32);
        reference.fill(Qt::white);
        {
            QPainter painter(&reference);
            painter.setRenderHint(QPainter::Antialiasing);
            QFont font(QString::fromUtf8(test.family));
            font.setPixelSize(int(mark.fontSize * scale));
            font.setHintingPreference(QFont::PreferNoHinting);
            painter.setFont(font);
            painter.setPen(Qt::black);
            const double left = (mark.bounds.x + pdf::textInset.width) * scale;
            const double baseline = (pageHeight - (mark.bounds.y + mark.bounds.height - pdf::textInset.height -
                                                   pdf::firstBaselineDepth(mark.fontSize))) * scale;
            painter.drawText(QPointF(left, baseline), QString::fromUtf8(test.text));
        }
        const std::vector<bool> ours = inkOf(painted(mark));
        const std::vector<bool> theirs = inkOf(reference);
        size_t both = 0, either = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            both += ours[i] && theirs[i];
            either += ours[i] || theirs[i];
        }
        ASSERT_GT(either, 2000u);
        // Letters set left to right or unjoined would overlap the reference in patches only.
        EXPECT_GT(double(both) / double(either), 0.9) << both << " of " << either;
    }
}

}  // namespace
}  // namespace quarrix
