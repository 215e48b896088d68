/*
 * Turns marks into PDF drawing operators, reads geometry, text and protection from an opened PDF,
 * and writes a new PDF made of pages from one or more sources. The copy runs in three stages:
 * strings, rectangles, form values and font lists are prepared in C++, the pages are assembled in
 * memory from decrypted bytes, and MuPDF then edits the assembled document and saves it.
 * Preparation comes first because MuPDF reports errors by jumping, which would skip the
 * destructors of C++ objects made in between. Marks and form fields share one font collection, so
 * its indices become final objects only after the last page is prepared. Per page, covers cut the
 * content before marks are added, and flattening comes last.
 */
#include "platform/pdf/pdf_markup.h"
#include "platform/pdf/pdf_text_shaping.h"

#include "platform/pdf/private/content_operands.h"
#include "platform/pdf/private/content_redaction.h"
#include "platform/pdf/private/document_repair.h"
#include "platform/pdf/private/existing_marks.h"
#include "platform/pdf/private/field_appearance.h"
#include "platform/pdf/private/font_embedding.h"
#include "platform/pdf/private/form_values.h"
#include "platform/pdf/private/mupdf.h"
#include "platform/pdf/private/page_assembly.h"
#include "platform/pdf/private/structure_pruning.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace quarrix::pdf {

using detail::decimal;
using detail::glyphCodes;
using detail::guarded;
using detail::threadContext;

namespace {

// Gives the three numbers without an operator, so that a caller can append rg for filling or RG
// for stroking. Alpha is left out because these operators cannot carry it; it travels in the
// annotation's /CA or in a graphics state.
std::string colorOperands(const Color& color) {
    return decimal(color.red) + " " + decimal(color.green) + " " + decimal(color.blue);
}

// The smoothing the editor shows: quadratic-looking cubic segments through the midpoints, and a
// tiny line for a single point so a click leaves a round dot.
std::string smoothedPath(const std::vector<Point>& points) {
    // An empty stroke gives no path at all; the access to points[0] below relies on this check.
    if (points.empty()) return {};
    std::string path = decimal(points[0].x) + " " + decimal(points[0].y) + " m\n";
    // The ink appearance sets round caps (1 J), so this 0.1 long line shows as a dot as wide as
    // the pen.
    if (points.size() == 1) return path + decimal(points[0].x + 0.1) + " " + decimal(points[0].y) + " l\n";
    // Each point but the last bends a curve that ends halfway to the next point. For (0,0),
    // (10,0), (10,10) the curves end at (5,0) and (10,5), the second one pulled towards (10,0),
    // and the closing line runs on to (10,10).
    for (size_t i = 1; i < points.size(); ++i) {
        const Point& previous = points[i - 1];
        const Point middle{(previous.x + points[i].x) / 2, (previous.y + points[i].y) / 2};
        const std::string control = decimal(previous.x) + " " + decimal(previous.y) + " ";
        // Both control points of the cubic are the same point, the previous one, so the operands
        // are written twice.
        path += control + control + decimal(middle.x) + " " + decimal(middle.y) + " c\n";
    }
    // The last curve stops at a midpoint; without this line the stroke would end short of where
    // the pen was lifted.
    return path + decimal(points.back().x) + " " + decimal(points.back().y) + " l\n";
}

// Glyphs shown from one pen position: a string for Tj, or a TJ array where shaping moved a glyph
// away from where its width in the font would put it (kerning, joined letters).
class ShownGlyphs {
public:
    // The adjustment applies after the glyph just added, so a part is closed as soon as it has one
    // and the next glyph opens a new part. Adding 5 with 0, 6 with 40 and 7 with 0 gives the parts
    // {5, 6 | 40} and {7 | 0}, written as an array of two strings with 40 between them.
    void add(int glyph, double adjustment) {
        if (m_parts.empty() || m_parts.back().second != 0) m_parts.push_back({{}, 0});
        m_parts.back().first.push_back(glyph);
        // Adjustments are thousandths of the font size. Anything under 0.05 counts as none, so
        // rounding noise in the advances does not split a string that a plain Tj can show.
        m_parts.back().second = std::abs(adjustment) < 0.05 ? 0 : adjustment;
    }
    bool isEmpty() const { return m_parts.empty(); }
    std::string operators() const {
        // A single part that does carry an adjustment still goes through the array form, since Tj
        // has no place for the number. Callers ask isEmpty() first; with no parts the result would
        // be an empty array.
        if (m_parts.size() == 1 && m_parts[0].second == 0) return glyphCodes(m_parts[0].first) + " Tj\n";
        std::string array = "[";
        for (const auto& [glyphs, adjustment] : m_parts) {
            array += glyphCodes(glyphs);
            if (adjustment != 0) array += " " + decimal(adjustment) + " ";
        }
        return array + "] TJ\n";
    }

private:
    std::vector<std::pair<std::vector<int>, double>> m_parts;  // glyphs, then the adjustment after them
};

// A text box's lines from textInset inside its top-left corner, in its colour.
std::string freeTextAppearance(const Mark& mark, const TextBlock& block) {
    // The appearance has its origin at the box's lower-left corner with y pointing up, so the
    // first baseline is measured down from the height. A height of 100, an inset of 4 and a
    // baseline depth of 12 would give 84.
    const double baseline = mark.bounds.height - textInset.height - firstBaselineDepth(mark.fontSize);
    return "BT " + colorOperands(mark.color) + " rg\n" +
           textBlockOperators(block, mark.fontSize, {textInset.width, baseline}) + "ET\n";
}

// Both markAppearance and prepare lay the text out through here, so they break lines alike. The
// lower limit of 1 keeps the layout width positive for a box narrower than its two insets.
TextBlock freeTextBlock(const Mark& mark) {
    // The lines break where the editor measured them: at the box's width less the insets.
    return layoutText(mark.text, mark.face, mark.fontSize, std::max(1.0, mark.bounds.width - 2 * textInset.width));
}

// There is no default case, so a compiler that checks enum switches can report a kind that was
// forgotten. The return after the switch serves only a value outside the enum.
const char* subtypeName(MarkKind kind) {
    switch (kind) {
    case MarkKind::Highlight: return "Highlight";
    case MarkKind::Underline: return "Underline";
    case MarkKind::StrikeOut: return "StrikeOut";
    case MarkKind::Ink: return "Ink";
    case MarkKind::Square: return "Square";
    case MarkKind::FreeText: return "FreeText";
    }
    return "Square";
}

// Everything one mark needs written, prepared in C++ before the C calls.
struct PreparedMark {
    // The mark and the author string are borrowed from the caller's pages, which must outlive this
    // struct. writeCopy holds them by reference for its whole run.
    const Mark* mark = nullptr;
    const char* author = "";
    std::string appearance;
    std::string defaultAppearance;               // FreeText: /DA
    std::vector<size_t> fonts;                   // FreeText: the copy's font behind /F0, /F1, …
    std::vector<float> quadPoints;               // absolute
    std::vector<std::vector<float>> inkPoints;   // absolute
};

}  // namespace

// Writes the text without BT and ET or a colour, which the caller supplies around it. Fonts are
// named /F0, /F1 and so on by their position in block.faces, so the caller's resources must use
// the same numbering. Lines beyond the end of lineShifts are not shifted.
std::string textBlockOperators(const TextBlock& block, double fontSize, Point firstBaseline,
                               const std::vector<double>& lineShifts) {
    std::string content;
    double baseline = firstBaseline.y;
    double left = firstBaseline.x;
    // One past the last face matches no run, so the first run is sure to select its font. The
    // value is kept across lines, and a font is selected again only when the face changes.
    size_t face = block.faces.size();
    // Captures `left` by reference, so each line's shift takes effect without passing it in. Tm
    // sets an absolute position, which means a move does not depend on how far earlier glyphs
    // advanced the pen.
    const auto moveTo = [&](double x, double y) { content += "1 0 0 1 " + decimal(left + x) + " " + decimal(y) + " Tm "; };
    for (size_t l = 0; l < block.runs.size(); ++l) {
        left = firstBaseline.x + (l < lineShifts.size() ? lineShifts[l] : 0);
        for (const TextRun& run : block.runs[l]) {
            if (run.face != face) {
                face = run.face;
                content += "/F" + std::to_string(face) + " " + decimal(fontSize) + " Tf ";
            }
            ShownGlyphs shown;
            // Follows the advances that shaping gave, which may differ from the widths stored in
            // the font. It moves on for every glyph, including those shown on their own.
            double pen = run.x;
            for (size_t i = 0; i < run.glyphs.size(); ++i) {
                const Point offset = i < run.offsets.size() ? run.offsets[i] : Point{};
                // Glyphs collected so far are written first, to keep the drawing order. The
                // collection is then emptied, so the next ordinary glyph finds it empty and sets
                // its position from the pen again instead of continuing after the displaced glyph.
                if (offset.x != 0 || offset.y != 0) {
                    // A mark set above or beside its letter is shown on its own.
                    if (!shown.isEmpty()) content += shown.operators();
                    shown = ShownGlyphs();
                    moveTo(pen + offset.x, baseline + offset.y);
                    content += glyphCodes({run.glyphs[i]}) + " Tj\n";
                } else {
                    if (shown.isEmpty()) moveTo(pen, baseline);
                    const double width = detail::glyphWidth(block.faces[run.face], run.glyphs[i]) * fontSize / 1000;
                    // TJ subtracts its number from the pen position, in thousandths of the font
                    // size. At size 10, a glyph 600 wide moves the pen by 6; if shaping wants 5.5,
                    // the adjustment is (6 - 5.5) * 1000 / 10 = 50, which pulls the pen back by
                    // 0.5.
                    shown.add(run.glyphs[i], (width - run.advances[i]) * 1000 / fontSize);
                }
                pen += run.advances[i];
            }
            // What is left must be written before the next run, which may select another font and
            // has its own start position.
            if (!shown.isEmpty()) content += shown.operators();
        }
        baseline -= block.lineHeight;
    }
    return content;
}

// Coordinates count from the lower-left corner of the mark's bounds, matching the form's BBox of 0
// 0 width height. A text box is laid out afresh here and missing characters are not reported;
// prepare does that check and builds its own text appearance.
std::string markAppearance(const Mark& mark) {
    const double width = mark.bounds.width;
    const double height = mark.bounds.height;
    switch (mark.kind) {
    case MarkKind::Highlight:
        // GS0 is the graphics state that addMark puts into the form's resources. It holds the
        // highlight's opacity and blend mode, so the two names have to stay the same.
        return "/GS0 gs " + colorOperands(mark.color) + " rg 0 0 " + decimal(width) + " " + decimal(height) + " re f\n";
    case MarkKind::Underline:
    case MarkKind::StrikeOut: {
        const double thickness = std::max(1.0, height / 14);
        const double y = mark.kind == MarkKind::Underline ? thickness : height / 2;
        return colorOperands(mark.color) + " RG " + decimal(thickness) + " w 0 " + decimal(y) + " m " + decimal(width) +
               " " + decimal(y) + " l S\n";
    }
    case MarkKind::Ink: {
        // Caps, joins, width and colour are set once and hold for all strokes; each stroke is then
        // painted by its own S.
        std::string content = "1 J 1 j " + decimal(mark.lineWidth) + " w " + colorOperands(mark.color) + " RG\n";
        for (const auto& stroke : mark.strokes) content += smoothedPath(stroke) + "S\n";
        return content;
    }
    case MarkKind::Square: {
        // An alpha of 0 means no outline, just as a line width of 0 does. A stroke lies half on
        // each side of its path, so the rectangle is moved in by half the line width to stay
        // within the box: 100 wide with a line of 4 becomes a path from 2 to 98, painted from 0 to
        // 100.
        const bool stroked = mark.color.alpha > 0 && mark.lineWidth > 0;
        const double inset = stroked ? mark.lineWidth / 2 : 0;
        std::string content;
        if (mark.interior) content += colorOperands(*mark.interior) + " rg ";
        if (stroked) content += colorOperands(mark.color) + " RG " + decimal(mark.lineWidth) + " w ";
        content += decimal(inset) + " " + decimal(inset) + " " + decimal(std::max(0.0, width - 2 * inset)) + " " +
                   decimal(std::max(0.0, height - 2 * inset)) + " re ";
        // B fills and strokes, f only fills and S only strokes. With neither, n ends the path
        // without painting, because a path in a content stream has to be finished by some painting
        // operator.
        content += mark.interior ? (stroked ? "B\n" : "f\n") : (stroked ? "S\n" : "n\n");
        return content;
    }
    case MarkKind::FreeText: return freeTextAppearance(mark, freeTextBlock(mark));
    }
    return {};
}

MarkupSource MarkupSource::open(const std::filesystem::path& file) {
    fz_context* context = threadContext();
    pdf_document* document = nullptr;
    const std::string name = file.string();
    guarded(context, [&] { document = pdf_open_document(context, name.c_str()); });
    // The source takes ownership before the page tree is checked, so an exception thrown there
    // still releases the document.
    MarkupSource source(context, document);
    source.m_file = file;
    // A file whose page tree cannot be walked is as broken as one that does not parse, and is
    // judged as every other PDF tool (and the editor's own page drawing) judges it.
    detail::settlePageTree(context, document);
    return source;
}

// The moved-from source keeps its context but holds no document, and its destructor then has
// nothing to drop.
MarkupSource::MarkupSource(MarkupSource&& other) noexcept
    : m_context(other.m_context), m_document(std::exchange(other.m_document, nullptr)), m_file(std::move(other.m_file)) {}

MarkupSource& MarkupSource::operator=(MarkupSource&& other) noexcept {
    // Moving onto itself has to do nothing, because the document would otherwise be dropped before
    // it is taken over. The old document is released with its own context, hence before m_context
    // changes.
    if (this != &other) {
        if (m_document) pdf_drop_document(m_context, m_document);
        m_context = other.m_context;
        m_document = std::exchange(other.m_document, nullptr);
        m_file = std::move(other.m_file);
    }
    return *this;
}

MarkupSource::~MarkupSource() {
    if (m_document) pdf_drop_document(m_context, m_document);
}

bool MarkupSource::needsPassword() const {
    int needs = 0;
    guarded(m_context, [&] { needs = pdf_needs_password(m_context, m_document); });
    return needs != 0;
}

// The result is MuPDF's bit mask rather than a plain yes or no, and protection() reads the owner
// bit from it. A failed attempt leaves an earlier successful result in place.
bool MarkupSource::authenticate(const std::string& password) {
    int result = 0;
    guarded(m_context, [&] { result = pdf_authenticate_password(m_context, m_document, password.c_str()); });
    if (result != 0) m_access = result;
    return result != 0;
}

OpenedProtection MarkupSource::protection() const {
    OpenedProtection protection;
    // A plain array, because inside the guarded block a MuPDF error would jump past the destructor
    // of a std::string. The string is made from it afterwards.
    char method[16] = "";
    int bits = 0;
    int access = m_access;
    guarded(m_context, [&] {
        pdf_crypt* crypt = m_document->crypt;
        // Without encryption the method stays empty, which makes the function return a default
        // value below.
        if (!crypt) return;
        fz_strlcpy(method, pdf_crypt_method(m_context, crypt), sizeof method);
        bits = pdf_crypt_length(m_context, crypt);
        protection.permissions = pdf_crypt_permissions(m_context, crypt);
        // A file that opened without a password: whether the empty one is also its owner's.
        if (access == 0) access = pdf_authenticate_password(m_context, m_document, "");
    });
    const std::string name = method;
    // MuPDF names only the cipher family here, so the key length decides the variant: RC4 with 128
    // bits becomes Rc4_128, AES with 128 bits Aes128 and AES with 256 bits Aes256.
    if (name == "RC4") protection.cipher = bits <= 40 ? Cipher::Rc4_40 : Cipher::Rc4_128;
    else if (name == "AES") protection.cipher = bits <= 128 ? Cipher::Aes128 : Cipher::Aes256;
    else if (!m_document || name.empty() || name == "None") return {};
    else protection.cipher = Cipher::Aes256;  // a handler MuPDF names otherwise: the strongest it writes
    // MuPDF answers 4 (with 2 when it is also the user password) for the owner's password.
    protection.isOwner = (access & 4) != 0;
    return protection;
}

int MarkupSource::pageCount() const {
    int count = 0;
    guarded(m_context, [&] { count = pdf_count_pages(m_context, m_document); });
    return count;
}

// The box is in the page's own unrotated coordinates, because the matrix that carries the rotation
// is fetched but not applied. rotation() reports the turn separately.
Rect MarkupSource::pageBox(int index) const {
    fz_rect box{};
    guarded(m_context, [&] {
        pdf_obj* page = pdf_lookup_page_obj(m_context, m_document, index);
        fz_matrix ctm;
        pdf_page_obj_transform(m_context, page, &box, &ctm);
    });
    return {box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
}

int MarkupSource::rotation(int index) const {
    int degrees = 0;
    guarded(m_context, [&] {
        pdf_obj* page = pdf_lookup_page_obj(m_context, m_document, index);
        // Rotate may be set on a parent node of the page tree rather than on the page. When it is
        // absent everywhere the value is 0.
        degrees = pdf_to_int(m_context, pdf_dict_get_inheritable(m_context, page, PDF_NAME(Rotate)));
    });
    // Brings any value to 0, 90, 180 or 270. The remainder keeps its sign in C++, so -90 needs 360
    // added and becomes 270; 450 becomes 90, and an invalid 100 is rounded down to 90.
    degrees %= 360;
    if (degrees < 0) degrees += 360;
    return degrees - degrees % 90;
}

std::vector<TextLine> MarkupSource::textLines(int index) const {
    pdf_page* page = nullptr;
    fz_stext_page* text = nullptr;
    fz_matrix toPageSpace = fz_identity;
    guarded(m_context, [&] {
        page = pdf_load_page(m_context, m_document, index);
        fz_rect mediaBox;
        fz_matrix ctm;
        pdf_page_transform(m_context, page, &mediaBox, &ctm);
        // MuPDF extracts text in its own space, with y pointing down and the page rotation
        // applied. The inverse matrix brings the line boxes back to the page's coordinates, the
        // ones that pageBox uses.
        toPageSpace = fz_invert_matrix(ctm);
        text = fz_new_stext_page_from_page(m_context, &page->super, nullptr);
    });
    std::vector<TextLine> lines;
    for (fz_stext_block* block = text->first_block; block; block = block->next) {
        // Other block types, such as images, keep different data in the same union, so the line
        // list may be read only for text blocks.
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        for (fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            TextLine result;
            for (fz_stext_char* character = line->first_char; character; character = character->next) {
                // A character takes at most four bytes in UTF-8, and fz_runetochar adds no
                // terminator, which is why the returned length is passed on.
                char bytes[8];
                result.text.append(bytes, static_cast<size_t>(fz_runetochar(bytes, character->c)));
            }
            // MuPDF reads a line in drawing order: right-to-left words would come out backwards.
            result.text = typedOrder(result.text);
            const fz_rect box = fz_transform_rect(line->bbox, toPageSpace);
            result.bounds = {box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
            lines.push_back(std::move(result));
        }
    }
    fz_drop_stext_page(m_context, text);
    fz_drop_page(m_context, &page->super);
    return lines;
}

namespace {

// PDF rectangles are two corners, not a corner and a size: x 10, y 20, width 30, height 40 becomes
// [10 20 40 60]. The caller owns the returned reference and hands it on with a put_drop call.
pdf_obj* newRectArray(fz_context* context, pdf_document* document, const Rect& rect) {
    pdf_obj* array = pdf_new_array(context, document, 4);
    pdf_array_push_real(context, array, rect.x);
    pdf_array_push_real(context, array, rect.y);
    pdf_array_push_real(context, array, rect.x + rect.width);
    pdf_array_push_real(context, array, rect.y + rect.height);
    return array;
}

// Three components make the colour RGB in an annotation's /C and /IC. Alpha is not part of it and
// goes into /CA.
pdf_obj* newColorArray(fz_context* context, pdf_document* document, const Color& color) {
    pdf_obj* array = pdf_new_array(context, document, 3);
    pdf_array_push_real(context, array, color.red);
    pdf_array_push_real(context, array, color.green);
    pdf_array_push_real(context, array, color.blue);
    return array;
}

// Adds one of our marks to the page's /Annots, with its appearance stream. C calls only.
void addMark(fz_context* context, pdf_document* document, pdf_obj* page, const PreparedMark& prepared,
             pdf_obj* const* copyFonts) {
    const Mark& mark = *prepared.mark;
    // The dictionary becomes an indirect object of its own, so the page's /Annots and the copy
    // refer to it by number. The local reference is dropped at the end whether or not the mark was
    // completed.
    pdf_obj* annotation = pdf_add_new_dict(context, document, 12);
    fz_buffer* content = nullptr;
    pdf_obj* form = nullptr;
    fz_try(context) {
        pdf_dict_put(context, annotation, PDF_NAME(Type), PDF_NAME(Annot));
        pdf_dict_put_name(context, annotation, PDF_NAME(Subtype), subtypeName(mark.kind));
        pdf_dict_put_drop(context, annotation, PDF_NAME(Rect), newRectArray(context, document, mark.bounds));
        pdf_dict_put_int(context, annotation, PDF_NAME(F), 4);  // Print
        pdf_dict_put(context, annotation, PDF_NAME(P), page);
        if (prepared.author[0]) pdf_dict_put_text_string(context, annotation, PDF_NAME(T), prepared.author);
        // A text box's colour is its text's (in /DA); its /C would be a background.
        if (mark.color.alpha > 0 && mark.kind != MarkKind::FreeText)
            pdf_dict_put_drop(context, annotation, PDF_NAME(C), newColorArray(context, document, mark.color));
        else pdf_dict_put_array(context, annotation, PDF_NAME(C), 0);
        // Full opacity is the default and needs no entry. An alpha of 0 is expressed by the empty
        // /C above and the zero border width below instead.
        if (mark.color.alpha < 1 && mark.color.alpha > 0) pdf_dict_put_real(context, annotation, PDF_NAME(CA), mark.color.alpha);
        if (mark.interior) pdf_dict_put_drop(context, annotation, PDF_NAME(IC), newColorArray(context, document, *mark.interior));
        if (mark.kind == MarkKind::FreeText) {
            pdf_dict_put_text_string(context, annotation, PDF_NAME(Contents), mark.text.c_str());
            // The default appearance is a string of operators, so it is stored byte for byte and
            // not as a text string like the contents.
            pdf_dict_put_string(context, annotation, PDF_NAME(DA), prepared.defaultAppearance.c_str(),
                                prepared.defaultAppearance.size());
            pdf_dict_put_int(context, annotation, PDF_NAME(Q), 0);
        }
        if (mark.kind == MarkKind::Ink || mark.kind == MarkKind::Square || mark.kind == MarkKind::FreeText) {
            pdf_obj* border = pdf_dict_put_dict(context, annotation, PDF_NAME(BS), 2);
            // Width 0 for an invisible colour matches the appearance, which draws no outline then,
            // and keeps a reader that redraws the mark from adding a border.
            pdf_dict_put_real(context, border, PDF_NAME(W), mark.color.alpha > 0 ? mark.lineWidth : 0);
        }
        if (!prepared.quadPoints.empty()) {
            pdf_obj* quads = pdf_dict_put_array(context, annotation, PDF_NAME(QuadPoints), 8);
            for (float value : prepared.quadPoints) pdf_array_push_real(context, quads, value);
        }
        if (!prepared.inkPoints.empty()) {
            pdf_obj* list = pdf_dict_put_array(context, annotation, PDF_NAME(InkList), 1);
            for (const auto& stroke : prepared.inkPoints) {
                pdf_obj* points = pdf_array_push_array(context, list, stroke.size());
                for (float value : stroke) pdf_array_push_real(context, points, value);
            }
        }
        content = fz_new_buffer_from_copied_data(context, reinterpret_cast<const unsigned char*>(prepared.appearance.data()),
                                                 prepared.appearance.size());
        form = pdf_new_dict(context, document, 5);
        pdf_dict_put(context, form, PDF_NAME(Type), PDF_NAME(XObject));
        pdf_dict_put(context, form, PDF_NAME(Subtype), PDF_NAME(Form));
        // The box starts at the origin and has the size of /Rect, and the form has no matrix, so a
        // reader places the appearance by shifting it without scaling.
        pdf_dict_put_rect(context, form, PDF_NAME(BBox), fz_make_rect(0, 0, mark.bounds.width, mark.bounds.height));
        if (mark.kind == MarkKind::FreeText) {
            pdf_obj* resources = pdf_dict_put_dict(context, form, PDF_NAME(Resources), 1);
            pdf_obj* fonts = pdf_dict_put_dict(context, resources, PDF_NAME(Font), prepared.fonts.size());
            // The font names count within this mark, while the stored numbers index the fonts of
            // the whole copy. With fonts {2, 0}, /F0 is copyFonts[2] and /F1 is copyFonts[0], as
            // textBlockOperators numbers them.
            for (size_t i = 0; i < prepared.fonts.size(); ++i) {
                char name[32];
                fz_snprintf(name, sizeof name, "F%d", static_cast<int>(i));
                pdf_dict_puts(context, fonts, name, copyFonts[prepared.fonts[i]]);
            }
        }
        if (mark.kind == MarkKind::Highlight) {
            pdf_obj* resources = pdf_dict_put_dict(context, form, PDF_NAME(Resources), 1);
            pdf_obj* states = pdf_dict_put_dict(context, resources, PDF_NAME(ExtGState), 1);
            // The appearance stream refers to this state as /GS0. Multiply darkens what lies below
            // instead of painting over it, so text stays readable under a highlight even when the
            // colour is opaque.
            pdf_obj* state = pdf_dict_puts_dict(context, states, "GS0", 3);
            pdf_dict_put_real(context, state, PDF_NAME(CA), mark.color.alpha);
            pdf_dict_put_real(context, state, PDF_NAME(ca), mark.color.alpha);
            pdf_dict_put(context, state, PDF_NAME(BM), PDF_NAME(Multiply));
        }
        // The new stream's reference passes to the appearance dictionary two lines on, so it does
        // not appear in the cleanup.
        pdf_obj* stream = pdf_add_stream(context, document, content, form, 0);
        pdf_obj* appearances = pdf_dict_put_dict(context, annotation, PDF_NAME(AP), 1);
        pdf_dict_put_drop(context, appearances, PDF_NAME(N), stream);
        pdf_obj* annotations = pdf_dict_get(context, page, PDF_NAME(Annots));
        if (!pdf_is_array(context, annotations)) annotations = pdf_dict_put_array(context, page, PDF_NAME(Annots), 1);
        // Marks are appended behind what the page already had. writeCopy and isFlattened depend on
        // this order to tell our marks from the others by index alone.
        pdf_array_push(context, annotations, annotation);
    }
    fz_always(context) {
        pdf_drop_obj(context, form);
        fz_drop_buffer(context, content);
        pdf_drop_obj(context, annotation);
    }
    fz_catch(context) { fz_rethrow(context); }
}

// Removes what lies under the page's covers from its content for good. C calls only.
void redact(fz_context* context, pdf_document* document, int pageIndex, const Rect* rects, size_t count) {
    // A fixed array needs no cleanup when a MuPDF error jumps out of the loop. With 150 covers the
    // batches are 64, 64 and 22.
    fz_rect covers[64];
    size_t done = 0;
    while (done < count) {
        // Covers go in batches; each batch rewrites the content that the last one left.
        const size_t batch = std::min(count - done, sizeof covers / sizeof covers[0]);
        for (size_t i = 0; i < batch; ++i) {
            const Rect& rect = rects[done + i];
            covers[i] = fz_make_rect(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
        }
        detail::redactPageContent(context, document, pageIndex, covers, static_cast<int>(batch));
        done += batch;
    }
}

// The text must end with a zero byte, as its length is taken with strlen. The caller owns the
// returned stream reference.
pdf_obj* newContentStream(fz_context* context, pdf_document* document, const char* text) {
    fz_buffer* buffer = fz_new_buffer_from_copied_data(context, reinterpret_cast<const unsigned char*>(text), strlen(text));
    pdf_obj* stream = nullptr;
    fz_try(context) { stream = pdf_add_stream(context, document, buffer, nullptr, 0); }
    fz_always(context) { fz_drop_buffer(context, buffer); }
    fz_catch(context) { fz_rethrow(context); }
    return stream;
}

// The appearance a reader shows for an annotation, or null (hidden, no appearance).
pdf_obj* shownAppearance(fz_context* context, pdf_obj* annotation) {
    const int flags = pdf_dict_get_int(context, annotation, PDF_NAME(F));
    if (flags & (2 | 32)) return nullptr;  // Hidden, NoView
    pdf_obj* normal = pdf_dict_getp(context, annotation, "AP/N");
    // A field with several states, such as a check box, has a dictionary of streams here, and /AS
    // names the current one. The stream test has to come first because MuPDF also counts a stream
    // as a dictionary. A state without a stream gives null below.
    if (!pdf_is_stream(context, normal) && pdf_is_dict(context, normal))
        normal = pdf_dict_get(context, normal, pdf_dict_get(context, annotation, PDF_NAME(AS)));
    return pdf_is_stream(context, normal) ? normal : nullptr;
}

// Whether flattening draws the annotation into the page: our marks (from `firstMark` on in the
// page's /Annots) and form fields do; links, notes and other readers' marks stay annotations.
bool isFlattened(fz_context* context, pdf_obj* annotation, int index, int firstMark) {
    // firstMark is the length of /Annots before our marks were appended, so everything from that
    // index on is ours.
    return index >= firstMark || pdf_name_eq(context, pdf_dict_get(context, annotation, PDF_NAME(Subtype)), PDF_NAME(Widget));
}

// Draws our marks and the form fields' widgets into the page's content and takes them out of its
// /Annots. C calls only.
void flattenPage(fz_context* context, pdf_document* document, int pageIndex, int firstMark) {
    pdf_obj* page = pdf_lookup_page_obj(context, document, pageIndex);
    pdf_obj* annotations = pdf_dict_get(context, page, PDF_NAME(Annots));
    const int count = pdf_array_len(context, annotations);
    // Nothing to draw, so the content is left as it is and only an empty or unusable /Annots entry
    // is removed.
    if (count == 0) {
        pdf_dict_del(context, page, PDF_NAME(Annots));
        return;
    }
    fz_buffer* drawing = fz_new_buffer(context, 256);
    pdf_obj* kept = nullptr;
    pdf_obj* remaining = nullptr;
    fz_var(remaining);
    fz_try(context) {
        remaining = pdf_new_array(context, document, count);
        pdf_obj* resources = pdf_dict_get_inheritable(context, page, PDF_NAME(Resources));
        if (!pdf_is_dict(context, resources)) resources = pdf_dict_put_dict(context, page, PDF_NAME(Resources), 1);
        else if (!pdf_dict_get(context, page, PDF_NAME(Resources))) {
            // Inherited resources belong to a parent node and serve other pages too, so the page
            // gets its own copy before a form is added. The page owns that copy after the next
            // call, and the pointer stays usable as a borrowed reference.
            resources = pdf_copy_dict(context, resources);
            pdf_dict_put_drop(context, page, PDF_NAME(Resources), resources);
        }
        pdf_obj* forms = pdf_dict_get(context, resources, PDF_NAME(XObject));
        if (!pdf_is_dict(context, forms)) forms = pdf_dict_put_dict(context, resources, PDF_NAME(XObject), count);
        // Closes the q that is put in front of the page's content further down. The leading line
        // break keeps it apart from the last token of that content.
        fz_append_string(context, drawing, "\nQ\n");
        for (int i = 0; i < count; ++i) {
            pdf_obj* annotation = pdf_array_get(context, annotations, i);
            if (!isFlattened(context, annotation, i, firstMark)) {
                pdf_array_push(context, remaining, annotation);
                continue;
            }
            pdf_obj* appearance = shownAppearance(context, annotation);
            // A flattened annotation that shows nothing, being hidden or without an appearance, is
            // neither drawn nor kept, so it disappears from the page.
            if (!appearance) continue;
            const fz_rect rect = pdf_to_rect(context, pdf_dict_get(context, annotation, PDF_NAME(Rect)));
            // Do applies the form's own matrix when it draws, so the box has to be compared with
            // /Rect after that matrix.
            const fz_rect box = fz_transform_rect(pdf_dict_get_rect(context, appearance, PDF_NAME(BBox)),
                                                  pdf_dict_get_matrix(context, appearance, PDF_NAME(Matrix)));
            // An empty box would make the divisions below divide by zero, and an empty rectangle
            // has no area to draw into.
            if (fz_is_empty_rect(rect) || fz_is_empty_rect(box)) continue;
            // Maps the appearance's box onto /Rect. A box from 0 to 50 drawn into a rectangle from
            // 100 to 200 gets a scale of 2 and an offset of 100 - 0 * 2 = 100, so 0 lands on 100
            // and 50 on 200.
            const float scaleX = (rect.x1 - rect.x0) / (box.x1 - box.x0);
            const float scaleY = (rect.y1 - rect.y0) / (box.y1 - box.y0);
            // Named for the page too: pages often share one resource dictionary.
            char name[32];
            fz_snprintf(name, sizeof name, "QxFlat%d_%d", pageIndex, i);
            pdf_dict_puts(context, forms, name, appearance);
            fz_append_printf(context, drawing, "q %g 0 0 %g %g %g cm /%s Do Q\n", scaleX, scaleY,
                             rect.x0 - box.x0 * scaleX, rect.y0 - box.y0 * scaleY, name);
        }
        // The page's own content may leave its graphics state changed; wrap it so the marks are
        // drawn in the page's default space.
        pdf_obj* contents = pdf_dict_get(context, page, PDF_NAME(Contents));
        pdf_keep_obj(context, contents);  // the page's own reference goes with the replacement below
        kept = contents;
        pdf_obj* wrapped = pdf_new_array(context, document, 3);
        pdf_dict_put_drop(context, page, PDF_NAME(Contents), wrapped);
        pdf_array_push_drop(context, wrapped, newContentStream(context, document, "q\n"));
        // /Contents must be a flat array of streams, so the entries of an existing array are added
        // one by one rather than as a nested array.
        if (pdf_is_array(context, contents)) {
            for (int i = 0; i < pdf_array_len(context, contents); ++i) pdf_array_push(context, wrapped, pdf_array_get(context, contents, i));
        } else if (contents) {
            pdf_array_push(context, wrapped, contents);
        }
        // The drawing comes last, which puts the flattened marks and fields above the page's
        // content.
        pdf_array_push_drop(context, wrapped, pdf_add_stream(context, document, drawing, nullptr, 0));
        if (pdf_array_len(context, remaining) > 0) pdf_dict_put(context, page, PDF_NAME(Annots), remaining);
        else pdf_dict_del(context, page, PDF_NAME(Annots));
    }
    fz_always(context) {
        pdf_drop_obj(context, remaining);
        pdf_drop_obj(context, kept);
        fz_drop_buffer(context, drawing);
    }
    fz_catch(context) { fz_rethrow(context); }
}

// Does all the work for one mark that allocates C++ memory, so that addMark only has to read. It
// also throws here for text that no font covers, before anything is written to the file.
PreparedMark prepare(const Mark& mark, detail::FontCollection& fonts) {
    PreparedMark prepared;
    prepared.mark = &mark;
    prepared.author = mark.author.c_str();
    if (mark.kind == MarkKind::FreeText) {
        const TextBlock block = freeTextBlock(mark);
        if (block.missing) throw UncoveredText(block.missing);
        // The same block feeds both the font list and the appearance, so the numbers in the font
        // names agree with the list's order.
        prepared.fonts = fonts.add(block);
        prepared.appearance = freeTextAppearance(mark, block);
        // Names the face the text starts in, as the appearance's resources hold it.
        prepared.defaultAppearance = "/F0 " + decimal(mark.fontSize) + " Tf " + colorOperands(mark.color) + " rg";
    } else {
        prepared.appearance = markAppearance(mark);
    }
    const double x = mark.bounds.x;
    const double y = mark.bounds.y;
    // Points are stored relative to the mark's bounds, as the appearance needs them, but
    // /QuadPoints and /InkList take page coordinates. With bounds at (100, 200), the point (5, 10)
    // is written as 105 and 210.
    for (const Point& point : mark.quad) {
        prepared.quadPoints.push_back(static_cast<float>(x + point.x));
        prepared.quadPoints.push_back(static_cast<float>(y + point.y));
    }
    for (const auto& stroke : mark.strokes) {
        std::vector<float> points;
        for (const Point& point : stroke) {
            points.push_back(static_cast<float>(x + point.x));
            points.push_back(static_cast<float>(y + point.y));
        }
        prepared.inkPoints.push_back(std::move(points));
    }
    return prepared;
}

}  // namespace

namespace {

// The document as MuPDF reads it, decrypted, written to memory (never to disk). C calls only.
fz_buffer* bytesInMemory(fz_context* context, pdf_document* document) {
    fz_buffer* buffer = fz_new_buffer(context, 1 << 16);
    fz_output* output = nullptr;
    fz_try(context) {
        output = fz_new_output_with_buffer(context, buffer);
        pdf_write_options options{};
        // The bytes go straight to the page assembly, which is given no password, so they have to
        // be written without encryption.
        options.do_encrypt = PDF_ENCRYPT_NONE;
        pdf_write_document(context, document, output, &options);
        // Closing writes out what the output still holds. Dropping it alone would not do that, and
        // the buffer could end early.
        fz_close_output(context, output);
    }
    fz_always(context) { fz_drop_output(context, output); }
    fz_catch(context) {
        // The buffer is released only on failure; on success it belongs to the caller.
        fz_drop_buffer(context, buffer);
        fz_rethrow(context);
    }
    return buffer;
}

}  // namespace

void MarkupSource::writeCopy(const std::vector<CopyPage>& pages, const CopyOptions& options,
                             const std::filesystem::path& file) {
    fz_context* context = threadContext();
    // Prepared outside the C calls: every string and list the writer reads.
    std::vector<std::vector<PreparedMark>> prepared;
    // The lists prepared, covers, forms, order, existing and existingScratch run parallel: entry i
    // of each belongs to pages[i]. The loop below adds exactly one entry to each per page, even
    // when there is nothing to do, and a skipped one would shift all later pages.
    std::vector<std::vector<Rect>> covers;
    std::vector<detail::PreparedForm> forms;
    std::vector<const MarkupSource*> sources;
    std::vector<detail::AssemblyPage> order;
    std::vector<std::vector<detail::ExistingMarkChange>> existing;
    std::vector<std::vector<pdf_obj*>> existingScratch;
    // The main document takes index 0 among the sources, and is passed to the assembly even if no
    // page comes from it.
    if (options.document && options.document->m_document) sources.push_back(options.document);
    detail::FontCollection fonts;
    // A form that asks readers to draw its fields gets ours for every field instead (a reader's
    // own would set right-to-left text left to right, or an empty list show nothing), so that the
    // copy can stop asking.
    bool asksReadersToDraw = false;
    // This needs a pass of its own, because one source that asks readers to draw changes how the
    // fields of every page are prepared, including pages listed before it. The check for a missing
    // source also protects the next loop, which uses the pointers unchecked.
    for (const CopyPage& page : pages) {
        if (!page.source || !page.source->m_document) throw PdfFailure(PdfFailure::Kind::Failed, "page without a source");
        guarded(context, [&] {
            asksReadersToDraw = asksReadersToDraw || detail::asksReadersToDraw(context, page.source->m_document);
        });
    }
    const detail::FieldDrawing drawing{.drawsEveryField = asksReadersToDraw, .drawsMissing = options.flatten};
    bool leavesFieldsUndrawn = false;
    for (const CopyPage& page : pages) {
        std::vector<PreparedMark> marks;
        std::vector<Rect> pageCovers;
        detail::ExistingMarksPlan plan =
            detail::planExistingMarks(context, page.source->m_document, page.index, page.marks);
        for (size_t m = 0; m < page.marks.size(); ++m) {
            const Mark& mark = page.marks[m];
            // Marks that are not written anew are covered by the plan's changes to annotations
            // already on the page.
            if (plan.writeAnew[m]) marks.push_back(prepare(mark, fonts));
            // Content is removed only in a flattened copy. The cover counts whether or not its
            // mark is written anew.
            if (options.flatten && mark.removesCoveredContent) pageCovers.push_back(mark.bounds);
        }
        existing.push_back(std::move(plan.changes));
        // One empty slot per change, set aside now so that the MuPDF part needs no C++ allocation.
        existingScratch.emplace_back(existing.back().size(), nullptr);
        prepared.push_back(std::move(marks));
        covers.push_back(std::move(pageCovers));
        // Fields are drawn in the same embedded faces as the marks; a flattened copy draws the
        // fields that came without an appearance too.
        if (page.fieldValues.empty() && !drawing.drawsEveryField && !drawing.drawsMissing) forms.emplace_back();
        else forms.push_back(detail::prepareForm(context, page.source->m_document, page.index, page.source->widgets(page.index),
                                                 page.fieldValues, drawing, fonts));
        leavesFieldsUndrawn = leavesFieldsUndrawn || forms.back().leavesUndrawn;
        // Each source is passed on once, however many pages it gives. Without a main document,
        // pages from A, B and A give the sources A, B and the indices 0, 1, 0.
        auto known = std::find(sources.begin(), sources.end(), page.source);
        if (known == sources.end()) known = sources.insert(sources.end(), page.source);
        order.push_back({static_cast<size_t>(known - sources.begin()), page.index, page.rotation});
    }
    // Has to follow the loop, since every mark and form may still add faces or glyphs. The objects
    // start as null, so the cleanup can drop the whole list even if adding one of the fonts fails.
    const std::vector<detail::PreparedFont> preparedFonts = fonts.prepare();
    std::vector<pdf_obj*> fontObjects(preparedFonts.size(), nullptr);
    const std::string name = file.string();
    pdf_write_options write{};
    write.do_compress = 1;
    write.do_compress_fonts = 1;
    // Leaves out objects nothing refers to any more, such as content streams that redaction has
    // replaced.
    write.do_garbage = 1;
    write.do_encrypt = PDF_ENCRYPT_NONE;
    // Protection comes from the options alone. A copy of an encrypted source is written
    // unencrypted when none is asked for.
    if (options.protection && options.protection->cipher != Cipher::None) {
        const Protection& protection = *options.protection;
        switch (protection.cipher) {
        case Cipher::None: break;
        case Cipher::Rc4_40: write.do_encrypt = PDF_ENCRYPT_RC4_40; break;
        case Cipher::Rc4_128: write.do_encrypt = PDF_ENCRYPT_RC4_128; break;
        case Cipher::Aes128: write.do_encrypt = PDF_ENCRYPT_AES_128; break;
        case Cipher::Aes256: write.do_encrypt = PDF_ENCRYPT_AES_256; break;
        }
        write.permissions = protection.permissions;
        // The security handlers use at most 127 bytes of a password; readers cut a longer one
        // the same way.
        fz_strlcpy(write.upwd_utf8, protection.userPassword.c_str(), sizeof write.upwd_utf8);
        fz_strlcpy(write.opwd_utf8, protection.ownerPassword.c_str(), sizeof write.opwd_utf8);
    }

    // The pages with their annotations and fields, put together by qpdf from the sources' bytes.
    std::vector<detail::BufferHandle> bytes;
    // The inputs only point into the buffers held by `bytes`, so those must live until
    // assemblePages returns. They are released right after, before MuPDF opens the result.
    std::vector<detail::AssemblySource> inputs;
    for (const MarkupSource* source : sources) {
        fz_buffer* buffer = nullptr;
        guarded(context, [&] { buffer = bytesInMemory(context, source->m_document); });
        bytes.emplace_back(buffer, detail::DropWith<fz_drop_buffer>{context});
        unsigned char* data = nullptr;
        const size_t size = fz_buffer_storage(context, buffer, &data);
        inputs.push_back({data, size});
    }
    const std::string assembled = detail::assemblePages(inputs, order, options.keepsBookmarks);
    bytes.clear();

    // Then MuPDF gives them their values, covers, marks and flattening, and saves the copy.
    pdf_document* output = nullptr;
    int redactingPage = -1;  // the page whose covers are being applied, for the failure's detail
    // A tagged copy's marked content before and after the covers of each page, so that its
    // structure tree drops what they emptied.
    bool isTagged = false;
    detail::MarkedContentByPage marked(context, pages.size());
    try {
    guarded(context, [&] {
        fz_buffer* data = nullptr;
        fz_stream* stream = nullptr;
        fz_var(data);
        fz_var(stream);
        fz_try(context) {
            // The buffer shares the string's memory instead of copying it, so `assembled` must
            // stay unchanged and alive until the document is dropped.
            data = fz_new_buffer_from_shared_data(context, reinterpret_cast<const unsigned char*>(assembled.data()),
                                                  assembled.size());
            stream = fz_open_buffer(context, data);
            output = pdf_open_document_with_stream(context, stream);
            isTagged = detail::hasStructure(context, output);
            // Fonts are added once for the whole copy, before the first page, because both
            // applyForm and addMark look them up by index.
            for (size_t i = 0; i < preparedFonts.size(); ++i) fontObjects[i] = detail::addFont(context, output, preparedFonts[i]);
            for (size_t i = 0; i < pages.size(); ++i) {
                const int index = static_cast<int>(i);
                // Page i of the assembled document is pages[i], so one index serves all the lists.
                // Existing marks are changed first, then fields get their values, and our own
                // marks follow at the end.
                detail::applyExistingMarkChanges(context, output, index, existing[i].data(), existing[i].size(),
                                                 existingScratch[i].data());
                detail::applyForm(context, output, index, forms[i], fontObjects.data());
                // Covers are applied before flattening, which draws the marks into the page's
                // content. The other way round, a cover would cut away its own mark.
                if (!covers[i].empty()) {
                    if (isTagged) detail::readDrawnMarkedContent(context, output, index, &marked.before[i]);
                    // Stays set if redact fails, because the line that resets it is then skipped.
                    // That is how the handler at the end knows which page was being cut.
                    redactingPage = index;
                    redact(context, output, index, covers[i].data(), covers[i].size());
                    redactingPage = -1;
                    if (isTagged) detail::readDrawnMarkedContent(context, output, index, &marked.after[i]);
                }
                pdf_obj* pageObject = pdf_lookup_page_obj(context, output, index);
                // Counted after the changes to existing marks and fields and before our marks are
                // appended, so it is the index of our first one.
                const int firstMark = pdf_array_len(context, pdf_dict_get(context, pageObject, PDF_NAME(Annots)));
                for (const PreparedMark& mark : prepared[i]) addMark(context, output, pageObject, mark, fontObjects.data());
                if (options.flatten) {
                    // Has to run before flattening, which drops a field without an appearance
                    // undrawn.
                    detail::drawMissingAppearances(context, output, index);
                    flattenPage(context, output, index, firstMark);
                }
            }
            // Once every page is flattened no field is left for the form to describe. In an
            // editable copy the request to readers is withdrawn only if every field has got an
            // appearance; otherwise a field could show nothing.
            if (options.flatten) detail::dropForm(context, output);
            else if (asksReadersToDraw && !leavesFieldsUndrawn) detail::stopAskingReadersToDraw(context, output);
            // Runs after the last page, when the marked content before and after all covers is
            // known, and before saving, so that emptied structure does not reach the file.
            if (isTagged) detail::pruneStructure(context, output, marked.before.data(), marked.after.data(), static_cast<int>(pages.size()));
            pdf_save_document(context, output, name.c_str(), &write);
        }
        fz_always(context) {
            // Runs on success and on failure alike. Null entries are ignored, and the document
            // goes before the stream and buffer that it reads from.
            for (pdf_obj* font : fontObjects) pdf_drop_obj(context, font);
            pdf_drop_document(context, output);
            fz_drop_stream(context, stream);
            fz_drop_buffer(context, data);
        }
        fz_catch(context) { fz_rethrow(context); }
    });
    } catch (const PdfFailure& failure) {
        // Content a cover reaches that cannot be cut exactly fails the copy, with the page named.
        const std::string detail = failure.what();
        // The local string of the same name does not get in the way here, since a name before ::
        // is looked up among namespaces and types only.
        const std::string prefix = detail::redactionFailurePrefix;
        // rfind with position 0 tests whether the message starts with the prefix. Failures from
        // other steps, or of another sort during a cover, pass through unchanged.
        if (redactingPage < 0 || detail.rfind(prefix, 0) != 0) throw;
        // The page index counts from 0 and the message from 1, so a failure at index 2 reads "page
        // 3: " followed by the detail without its prefix.
        throw PdfFailure(PdfFailure::Kind::Unsupported,
                         "page " + std::to_string(redactingPage + 1) + ": " + detail.substr(prefix.size()));
    }
}

}  // namespace quarrix::pdf
