#include "platform/pdf/pdf_page_raster.h"
#include "support/annotated_pdf.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>

namespace quarrix::testing {
namespace {

// The page at 72 dpi: one pixel per point, y from the top.
std::array<int, 3> pixel(const pdf::RasterTile& tile, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * tile.width + x) * 3;
    return {tile.samples[at], tile.samples[at + 1], tile.samples[at + 2]};
}

TEST(PageRasterizer, LeavesTheEditorsMarksToTheEditorAndDrawsOtherAnnotations) {
    TempFolder folder;
    const auto file = writeAnnotatedPdf(folder / "Notes.pdf");
    pdf::PageRasterizer rasterizer;
    const pdf::RasterTile page = rasterizer.render({file, {}, 0}, 0, 1, {0, 0, 612, 792});
    ASSERT_EQ(page.width, 612);
    const std::array<int, 3> white{255, 255, 255};
    EXPECT_EQ(pixel(page, 245, 792 - 712), white);  // the highlight's own yellow is left out
    EXPECT_EQ(pixel(page, 130, 792 - 150), white);  // so is the ink drawing's blue line
    const auto stamp = pixel(page, 450, 792 - 125);
    EXPECT_GT(stamp[0], 200);
    EXPECT_LT(stamp[2], 60);
}

}  // namespace
}  // namespace quarrix::testing
