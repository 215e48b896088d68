/*
 * Draws a page in two stages: its content is interpreted once into a display list in page space,
 * and each tile then replays that list through a matrix for its turn and scale. Open documents and
 * finished lists sit in one small cache per rasterizer, ordered by last use. Reading text and
 * links shares the cached documents but not the lists, and is done afresh on each call. MuPDF
 * reports positions in its own turned, top-left space, so the inverse of the page's matrix brings
 * them back to page space before anything is recorded or returned.
 */
#include "platform/pdf/pdf_page_raster.h"

#include "platform/pdf/private/existing_marks.h"
#include "platform/pdf/private/mupdf.h"
#include "platform/pdf/private/page_fonts.h"

#include <algorithm>
#include <list>
#include <map>

namespace quarrix::pdf {

using detail::guarded;
using detail::threadContext;

namespace {

// Limits per rasterizer. Once a list grows past its limit, the entry unused for longest is
// dropped.
constexpr size_t keptDocuments = 4;
constexpr size_t keptDrawings = 12;

void dropDocument(fz_context* context, pdf_document* document) { pdf_drop_document(context, document); }
using DocumentHandle = std::unique_ptr<pdf_document, detail::DropWith<dropDocument>>;
using DisplayListHandle = std::unique_ptr<fz_display_list, detail::DropWith<fz_drop_display_list>>;

// Page space to the top-left pixel space of the turned page at `scale`.
fz_matrix pageToDevice(const fz_rect& box, int rotation, double scale) {
    const float width = box.x1 - box.x0;
    const float height = box.y1 - box.y0;
    // Moves the box to the origin and turns y downwards: (x, y) becomes (x - x0, y1 - y). In a 612
    // by 792 box at the origin, the top-left corner (0, 792) lands on (0, 0).
    fz_matrix matrix = fz_make_matrix(1, 0, 0, -1, -box.x0, box.y1);
    switch (rotation) {
    // Each turn also shifts the page back into positive coordinates. At 90 a point (x, y) goes to
    // (height - y, x), so the top-left corner of the 612 by 792 page moves to (792, 0), the top
    // right.
    case 90: matrix = fz_concat(matrix, fz_make_matrix(0, 1, -1, 0, height, 0)); break;
    case 180: matrix = fz_concat(matrix, fz_make_matrix(-1, 0, 0, -1, width, height)); break;
    case 270: matrix = fz_concat(matrix, fz_make_matrix(0, -1, 1, 0, 0, width)); break;
    // Any other value, -90 and 450 included, draws the page unturned.
    default: break;
    }
    // Scaling comes last so that it covers the shifts too: at scale 2 the page turned by 90 fills
    // 1584 by 1224 pixels.
    return fz_concat(matrix, fz_scale(static_cast<float>(scale), static_cast<float>(scale)));
}

Rect toRect(const fz_rect& rect) { return {rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0}; }

}  // namespace

struct PageRasterizer::Cache {
    struct OpenDocument {
        std::filesystem::path file;
        std::string password;
        DocumentHandle document;
    };
    // Drawings are dropped independently of their documents, and one found in the cache is
    // returned without touching the list of documents.
    struct Drawing {
        std::filesystem::path file;
        int index = 0;
        fz_rect box{};          // the visible box in page space
        fz_matrix toPage{};     // MuPDF's page space (turned, top left) to page space
        DisplayListHandle list;  // in page space
    };
    // Taken when the rasterizer is constructed, which ties it to the constructing thread.
    fz_context* context = threadContext();
    std::list<OpenDocument> documents;  // most recent first
    std::list<Drawing> drawings;

    // The pointer returned is borrowed. The entry is then at the front, so it stays open until
    // four other documents have been opened or used after it.
    pdf_document* document(const PageSource& source) {
        const auto found = std::find_if(documents.begin(), documents.end(), [&](const OpenDocument& entry) {
            return entry.file == source.file && entry.password == source.password;
        });
        if (found != documents.end()) {
            // Splicing relinks the node without copying it, so references and pointers to entries
            // stay valid.
            documents.splice(documents.begin(), documents, found);
            return documents.front().document.get();
        }
        // The C strings are prepared before guarded, so no C++ object is built where a MuPDF error
        // could jump over its destructor.
        const std::string name = source.file.string();
        const char* password = source.password.c_str();
        pdf_document* opened = nullptr;
        // Starts at 1 so that a file that needs no password passes the check below.
        int unlocked = 1;
        guarded(context, [&] {
            opened = pdf_open_document(context, name.c_str());
            if (pdf_needs_password(context, opened)) unlocked = pdf_authenticate_password(context, opened, password);
        });
        // Takes ownership before the password check, so a refused document is closed by the throw
        // and never enters the cache.
        DocumentHandle handle(opened, {context});
        if (!unlocked) throw PdfFailure(PdfFailure::Kind::Unsupported, "the password does not open the file");
        documents.push_front({source.file, source.password, std::move(handle)});
        if (documents.size() > keptDocuments) documents.pop_back();
        return documents.front().document.get();
    }

    // Returns the cached list or records a new one. The reference points into a list node and
    // holds until that drawing is evicted.
    Drawing& drawing(const PageSource& source) {
        const auto found = std::find_if(drawings.begin(), drawings.end(), [&](const Drawing& entry) {
            return entry.file == source.file && entry.index == source.index;
        });
        if (found != drawings.end()) {
            drawings.splice(drawings.begin(), drawings, found);
            return drawings.front();
        }
        pdf_document* opened = document(source);
        const int index = source.index;
        fz_display_list* list = nullptr;
        fz_rect box{};
        fz_matrix toPage = fz_identity;
        guarded(context, [&] {
            if (index < 0 || index >= pdf_count_pages(context, opened)) fz_throw(context, FZ_ERROR_GENERIC, "no such page");
            pdf_page* page = pdf_load_page(context, opened, index);
            fz_device* device = nullptr;
            // Both variables change inside fz_try. Without fz_var their values could be lost when
            // an error jumps to the cleanup blocks.
            fz_var(device);
            fz_var(list);
            fz_try(context) {
                fz_rect mediaBox;
                fz_matrix pageMatrix;
                pdf_page_transform(context, page, &mediaBox, &pageMatrix);
                // The page matrix leads from page space to MuPDF's turned space. Running the
                // content through the inverse cancels the page's own turn and leaves the list in
                // page space.
                toPage = fz_invert_matrix(pageMatrix);
                fz_matrix ctm;
                // Only box is used afterwards, for the bounds of the list and later for
                // pageToDevice; ctm merely satisfies the call.
                pdf_page_obj_transform(context, page->obj, &box, &ctm);
                list = fz_new_display_list(context, box);
                device = fz_new_list_device(context, list);
                // The annotations the editor takes as its marks are the editor's to draw, where
                // the user has moved them, or not at all once deleted.
                pdf_run_page_contents(context, page, device, toPage, nullptr);
                for (pdf_annot* annotation = pdf_first_annot(context, page); annotation;
                     annotation = pdf_next_annot(context, annotation))
                    if (!detail::isEditableMark(context, pdf_annot_obj(context, annotation)))
                        pdf_run_annot(context, annotation, device, toPage, nullptr);
                // MuPDF keeps form widgets apart from the annotations walked above, so they need
                // their own pass. Coming last, they lie on top.
                pdf_run_page_widgets(context, page, device, toPage, nullptr);
                // Closing can fail, so it belongs inside the try; dropping the device in fz_always
                // then covers success and failure alike.
                fz_close_device(context, device);
            }
            fz_always(context) {
                fz_drop_device(context, device);
                fz_drop_page(context, &page->super);
            }
            fz_catch(context) {
                // No handle owns the list yet, so it has to be dropped here before the error
                // travels on.
                fz_drop_display_list(context, list);
                fz_rethrow(context);
            }
        });
        drawings.push_front({source.file, index, box, toPage, DisplayListHandle(list, {context})});
        // The new drawing is at the front and the oldest leaves from the back, so the one returned
        // is never the one dropped.
        if (drawings.size() > keptDrawings) drawings.pop_back();
        return drawings.front();
    }
};

PageRasterizer::PageRasterizer() : m_cache(std::make_unique<Cache>()) {}
// Defined here because destroying the unique_ptr needs the complete Cache type, which the header
// only declares.
PageRasterizer::~PageRasterizer() = default;

RasterTile PageRasterizer::render(const PageSource& page, int rotation, double scale, PixelRect area) {
    // An empty area gives an empty tile without opening the file.
    if (area.width <= 0 || area.height <= 0) return {};
    // The product is formed in 64 bits: 60000 by 60000 is 3.6 billion, more than an int holds. A
    // tile of 6000 by 4000 meets the limit exactly and is still drawn.
    if (static_cast<std::int64_t>(area.width) * area.height > maximumPixels)
        throw PdfFailure(PdfFailure::Kind::TooLarge, "tile too large");
    Cache::Drawing& drawing = m_cache->drawing(page);
    fz_context* context = m_cache->context;
    const fz_matrix matrix = pageToDevice(drawing.box, rotation, scale);
    // Bounds are in pixels of the whole turned page, and the pixmap keeps them as its own origin.
    // The matrix therefore needs no shift per tile: an area at x 512 of width 256 covers columns
    // 512 to 767.
    const fz_irect bounds{area.x, area.y, area.x + area.width, area.y + area.height};
    fz_display_list* list = drawing.list.get();
    fz_pixmap* pixmap = nullptr;
    guarded(context, [&] {
        // The final 0 asks for no alpha channel, which gives the three bytes per pixel that the
        // copy below counts on.
        pixmap = fz_new_pixmap_with_bbox(context, fz_device_rgb(context), bounds, nullptr, 0);
        fz_device* device = nullptr;
        fz_var(device);
        fz_try(context) {
            fz_clear_pixmap_with_value(context, pixmap, 255);
            device = fz_new_draw_device(context, fz_identity, pixmap);
            // The tile's bounds also serve as the scissor, so MuPDF can skip list entries that lie
            // outside it.
            fz_run_display_list(context, list, device, matrix, fz_rect_from_irect(bounds), nullptr);
            fz_close_device(context, device);
        }
        fz_always(context) { fz_drop_device(context, device); }
        fz_catch(context) {
            fz_drop_pixmap(context, pixmap);
            pixmap = nullptr;
            fz_rethrow(context);
        }
    });
    // Owns the pixmap before the samples are allocated, since that allocation may throw.
    detail::PixmapHandle owner(pixmap, {context});
    RasterTile tile;
    tile.width = area.width;
    tile.height = area.height;
    tile.samples.resize(static_cast<size_t>(area.width) * area.height * 3);
    const unsigned char* samples = fz_pixmap_samples(context, pixmap);
    const std::ptrdiff_t stride = fz_pixmap_stride(context, pixmap);
    // Rows are copied one by one because the stride is the pixmap's own, while the tile is packed:
    // at width 256, row 2 starts at byte 1536.
    for (int row = 0; row < area.height; ++row)
        std::copy_n(samples + row * stride, static_cast<size_t>(area.width) * 3,
                    tile.samples.data() + static_cast<size_t>(row) * area.width * 3);
    return tile;
}

// Loads page, text and links in one guarded step, converts them to plain values in page space,
// then releases the MuPDF objects. Nothing in the result points back into MuPDF.
PageContent PageRasterizer::content(const PageSource& source) {
    pdf_document* opened = m_cache->document(source);
    fz_context* context = m_cache->context;
    const int index = source.index;
    pdf_page* page = nullptr;
    fz_stext_page* text = nullptr;
    fz_link* links = nullptr;
    fz_matrix toPage = fz_identity;
    guarded(context, [&] {
        if (index < 0 || index >= pdf_count_pages(context, opened)) fz_throw(context, FZ_ERROR_GENERIC, "no such page");
        page = pdf_load_page(context, opened, index);
        fz_rect mediaBox;
        fz_matrix pageMatrix;
        pdf_page_transform(context, page, &mediaBox, &pageMatrix);
        toPage = fz_invert_matrix(pageMatrix);
        text = fz_new_stext_page_from_page(context, &page->super, nullptr);
        links = fz_load_links(context, &page->super);
    });
    PageContent content;
    // Keyed by font pointer, so a lookup works only while the text and page that hold those fonts
    // are alive; they are dropped at the very end.
    std::map<const fz_font*, FontFace> faces;
    try {
        faces = detail::pageFonts(context, opened, page);
    } catch (const PdfFailure&) {
        // Without the fonts the text is still selectable; new words then take a standard face.
    }
    std::map<const fz_font*, int> fontNumbers;
    // Numbers the fonts in order of first use, so content.fonts lists only those some glyph needs.
    // Glyphs in fonts A, B, A get 0, 1, 0 and two faces are stored. A font without a face gives
    // -1.
    const auto fontNumber = [&](const fz_font* font) {
        const auto face = faces.find(font);
        if (face == faces.end()) return -1;
        const auto known = fontNumbers.find(font);
        if (known != fontNumbers.end()) return known->second;
        content.fonts.push_back(face->second);
        return fontNumbers[font] = static_cast<int>(content.fonts.size()) - 1;
    };
    for (fz_stext_block* block = text->first_block; block; block = block->next) {
        // Other blocks, such as images, hold no lines to read.
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            GlyphLine result;
            fz_rect lineBox = fz_empty_rect;
            for (fz_stext_char* character = line->first_char; character; character = character->next) {
                char bytes[8];
                // The quad of slanted text is not upright, so its enclosing rectangle is taken
                // first and then moved to page space.
                const fz_rect box = fz_transform_rect(fz_rect_from_quad(character->quad), toPage);
                lineBox = fz_union_rect(lineBox, box);
                const fz_point origin = fz_transform_point(character->origin, toPage);
                // fz_runetochar returns how many bytes it wrote and adds no terminator, so the
                // length is passed on: é takes two bytes.
                result.glyphs.push_back({std::string(bytes, static_cast<size_t>(fz_runetochar(bytes, character->c))),
                                         toRect(box), character->size, origin.x, origin.y, fontNumber(character->font)});
            }
            if (result.glyphs.empty()) continue;
            result.bounds = toRect(lineBox);
            content.lines.push_back(std::move(result));
        }
    }
    for (fz_link* link = links; link; link = link->next) {
        if (!link->uri) continue;
        PageLink entry;
        entry.bounds = toRect(fz_transform_rect(link->rect, toPage));
        const char* uri = link->uri;
        int external = 0;
        int target = -1;
        // Caught for each link separately, so one that cannot be resolved costs only itself and
        // the loop still reaches the cleanup below.
        try {
            guarded(context, [&] {
                external = fz_is_external_link(context, uri);
                if (!external) {
                    float x = 0, y = 0;
                    const fz_location location = fz_resolve_link(context, &opened->super, uri, &x, &y);
                    // Flattens MuPDF's chapter and page pair into one page number counted from 0.
                    target = fz_page_number_from_location(context, &opened->super, location);
                }
            });
        } catch (const PdfFailure&) {
            continue;  // a link that leads nowhere is left out
        }
        if (external) entry.uri = uri;
        else entry.targetPage = target;
        content.links.push_back(std::move(entry));
    }
    fz_drop_link(context, links);
    fz_drop_stext_page(context, text);
    fz_drop_page(context, &page->super);
    return content;
}

}  // namespace quarrix::pdf
