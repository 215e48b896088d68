// Drawing for the editor's page view, made to run on worker threads: a page (or a tile of it)
// rendered at any scale in the editor's own turn, and what the view needs to select text and
// follow links, all in page space (points, y up, before any turn).
//
// A PageRasterizer opens the files itself, one copy per rasterizer, and keeps the last few
// documents and page drawings open so that the tiles of one page cost one interpretation of its
// content. Like every object of this layer it belongs to the thread that made it: give each
// worker thread its own. Every failure is a PdfFailure.
#pragma once

#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_font_face.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quarrix::pdf {

// Device pixels of the page as drawn: origin at the top left of the turned page.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Opaque 8-bit RGB pixels, rows tightly packed (stride = width × 3).
struct RasterTile {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> samples;
};

struct Glyph {
    std::string text;  // UTF-8, one character
    Rect bounds;       // page space
    double size = 0;   // the font size, points
    double originX = 0;  // where the glyph starts on its baseline, page space
    double originY = 0;
    int font = -1;     // in PageContent::fonts; -1 when the glyph's font cannot be read
};

struct GlyphLine {
    Rect bounds;
    std::vector<Glyph> glyphs;
};

struct PageLink {
    Rect bounds;       // page space
    std::string uri;   // the link as written; empty for a link inside the document
    int targetPage = -1;  // for a link inside the document: the 0-based page it leads to
};

struct PageContent {
    std::vector<GlyphLine> lines;  // in MuPDF's reading order
    std::vector<PageLink> links;
    // The fonts the glyphs refer to: with their program when the page embeds one a copy can reuse,
    // else only named and styled (see FontFace::canBeEmbedded).
    std::vector<FontFace> fonts;
};

// Where a request finds its page.
struct PageSource {
    std::filesystem::path file;
    std::string password;  // empty when the file needs none
    int index = 0;
};

class PageRasterizer {
public:
    // Pixels above this many in one tile are refused (TooLarge).
    static constexpr std::int64_t maximumPixels = 24'000'000;

    PageRasterizer();
    ~PageRasterizer();
    PageRasterizer(const PageRasterizer&) = delete;
    PageRasterizer& operator=(const PageRasterizer&) = delete;

    // The pixels of `area` of the page's visible box drawn on white at `scale` device pixels
    // per point, turned clockwise by `rotation` (0, 90, 180 or 270). The page's own /Rotate is
    // ignored: the editor keeps the turn itself. Annotations that MarkupSource::marks lists are
    // left out: the editor paints them as its own marks.
    RasterTile render(const PageSource& page, int rotation, double scale, PixelRect area);
    PageContent content(const PageSource& page);

private:
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

}  // namespace quarrix::pdf
