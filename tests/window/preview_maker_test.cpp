#include "window/thumbnail_loader.h"

#include "support/temp_folder.h"

#include <QColor>

#include <gtest/gtest.h>

namespace quarrix {
namespace {

// Drawings are previewed by the SVG renderer in a process of its own: one that crashes it (librsvg
// panics on a font size in the millions) gets no preview and keeps its icon, and this process
// goes on to preview the next drawing.
TEST(PreviewMaker, ADrawingThatCrashesTheRendererGetsNoPreview) {
    testing::TempFolder folder;
    const auto crashing = folder.file("huge-font.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="150">)"
                                                       R"(<text x="20" y="40" font-size="4194303.998">Hi</text></svg>)");
    const auto green = folder.file("green.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">)"
                                                R"(<rect width="40" height="20" fill="#12c345"/></svg>)");
    EXPECT_TRUE(makePreview(crashing, 60).isNull());
    const QImage preview = makePreview(green, 60);
    ASSERT_EQ(preview.size(), QSize(60, 30));
    EXPECT_EQ(preview.pixelColor(30, 15), QColor(0x12, 0xc3, 0x45));
}

// Readers that tell a format by its content, not its name, must not hand a drawing under another
// name to librsvg in this process: FFmpeg would, for an SVG with an XML declaration named as a
// video. Each such file keeps its icon, and this process lives on to preview the next.
TEST(PreviewMaker, ADrawingNamedAsAnotherKindNeverReachesLibrsvgHere) {
    testing::TempFolder folder;
    const std::string crashing = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="150">)"
                                 R"(<text x="20" y="40" font-size="4194303.998">Hi</text></svg>)";
    for (const char* name : {"clip.mkv", "clip.avi", "clip.mp4", "picture.png", "picture.jpg", "picture.heic",
                             "picture.tif", "picture.webp", "picture.bmp", "animation.gif", "document.pdf"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(makePreview(folder.file(name, crashing), 60).isNull());
    }
}

}  // namespace
}  // namespace quarrix
