/*
 * Turns the annotations of a page into marks the editor can change, and carries the user's changes
 * back to a copy of the document. Reading goes from the annotation's raw values to a mark that
 * remembers its place in /Annots. Planning reads the source page again and compares it with the
 * edited marks: an unchanged one stays, a shifted one is moved, and one that was deleted or
 * altered is removed, the altered one being written anew. The plan is then applied to the copy,
 * where each annotation is found by index, kind and rectangle. The same test of what is editable
 * serves reading and finding.
 */
#include "platform/pdf/private/existing_marks.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quarrix::pdf {

using detail::guarded;

namespace detail {

namespace {

// Hidden or read-only annotations are not the user's to change here; locked ones ask not to be
// moved or deleted.
constexpr int untouchableFlags = PDF_ANNOT_IS_HIDDEN | PDF_ANNOT_IS_NO_VIEW | PDF_ANNOT_IS_READ_ONLY | PDF_ANNOT_IS_LOCKED;

// The annotation's pdf_annot_type when the editor takes it, else -1. C calls only.
int editableType(fz_context* context, pdf_obj* annotation) {
    // An entry of /Annots may be a reference that leads to no dictionary.
    if (!pdf_is_dict(context, annotation)) return -1;
    const int type =
        pdf_annot_type_from_string(context, pdf_to_name(context, pdf_dict_get(context, annotation, PDF_NAME(Subtype))));
    switch (type) {
    case PDF_ANNOT_HIGHLIGHT:
    case PDF_ANNOT_UNDERLINE:
    case PDF_ANNOT_STRIKE_OUT:
    case PDF_ANNOT_INK:
    case PDF_ANNOT_SQUARE:
    case PDF_ANNOT_FREE_TEXT: break;
    default: return -1;
    }
    // One of these flags is enough to keep the annotation out, whatever its kind.
    if (pdf_dict_get_int(context, annotation, PDF_NAME(F)) & untouchableFlags) return -1;
    const fz_rect rect = pdf_to_rect(context, pdf_dict_get(context, annotation, PDF_NAME(Rect)));
    // The comparisons are negated so that a NaN fails too, not just an empty or reversed
    // rectangle.
    if (!(rect.x1 - rect.x0 > 0) || !(rect.y1 - rect.y0 > 0)) return -1;
    if (type == PDF_ANNOT_INK && pdf_array_len(context, pdf_dict_get(context, annotation, PDF_NAME(InkList))) == 0)
        return -1;
    return type;
}

// Colour components of a /C, /IC or /DA colour: 1 grey, 3 RGB or 4 CMYK; 0 for none. C calls only.
int readColor(fz_context* context, pdf_obj* array, float components[4]) {
    const int count = pdf_array_len(context, array);
    // With any other number of components the caller's array is left untouched, and the 0 says not
    // to read it.
    if (count != 1 && count != 3 && count != 4) return 0;
    for (int i = 0; i < count; ++i) components[i] = pdf_array_get_real(context, array, i);
    return count;
}

// Takes the count that readColor returned; a count of 0 gives a fully transparent colour.
Color colorOf(int count, const float components[4], double alpha) {
    switch (count) {
    case 1: return {components[0], components[0], components[0], alpha};
    case 3: return {components[0], components[1], components[2], alpha};
    case 4: {
        // Black darkens each channel: CMYK 0, 1, 1, 0.5 gives black = 0.5, so red is 0.5 and green
        // and blue are 0.
        const double black = 1 - components[3];
        return {(1 - components[0]) * black, (1 - components[1]) * black, (1 - components[2]) * black, alpha};
    }
    default: return {0, 0, 0, 0};
    }
}

// What the C calls read of one annotation, before the mark is made from it.
struct RawMark {
    // While this is -1 the other fields hold only their defaults and mean nothing.
    int type = -1;
    fz_rect rect{};
    int colorCount = 0;
    float color[4]{};
    // Stays opaque when the annotation has no numeric /CA.
    float alpha = 1;
    int interiorCount = 0;
    float interior[4]{};
    float border = 1;
    // Quad numbers in whole groups of eight, four corners of x and y each; 20 numbers in the file
    // count as 16.
    int quadValues = 0;
    int strokeCount = 0;
    // The sum over all strokes, each rounded down to whole points: strokes of 5 and 8 numbers give
    // 4 + 8 = 12.
    int inkValues = 0;
    // Borrowed from the document's objects, like the contents below; readMark copies them into the
    // mark's own strings.
    const char* author = nullptr;
    const char* contents = nullptr;
    int textColorCount = 0;
    float textColor[4]{};
    float fontSize = 0;
};

// C calls only.
void readRaw(fz_context* context, pdf_obj* annotation, RawMark& raw) {
    // The kind is settled first, so nothing more is read of an annotation the editor does not
    // take.
    raw.type = editableType(context, annotation);
    if (raw.type < 0) return;
    raw.rect = pdf_to_rect(context, pdf_dict_get(context, annotation, PDF_NAME(Rect)));
    raw.colorCount = readColor(context, pdf_dict_get(context, annotation, PDF_NAME(C)), raw.color);
    pdf_obj* opacity = pdf_dict_get(context, annotation, PDF_NAME(CA));
    if (pdf_is_number(context, opacity)) raw.alpha = pdf_to_real(context, opacity);
    raw.interiorCount = readColor(context, pdf_dict_get(context, annotation, PDF_NAME(IC)), raw.interior);
    pdf_obj* style = pdf_dict_get(context, annotation, PDF_NAME(BS));
    pdf_obj* border = pdf_dict_get(context, annotation, PDF_NAME(Border));
    // The width in /BS goes before the older /Border array, whose third number is the width: [0 0
    // 2] gives 2. With neither, the default of 1 stays.
    if (pdf_is_dict(context, style) && pdf_is_number(context, pdf_dict_get(context, style, PDF_NAME(W))))
        raw.border = pdf_dict_get_real(context, style, PDF_NAME(W));
    else if (pdf_array_len(context, border) >= 3) raw.border = pdf_array_get_real(context, border, 2);
    raw.quadValues = pdf_array_len(context, pdf_dict_get(context, annotation, PDF_NAME(QuadPoints))) / 8 * 8;
    pdf_obj* ink = pdf_dict_get(context, annotation, PDF_NAME(InkList));
    raw.strokeCount = pdf_array_len(context, ink);
    for (int i = 0; i < raw.strokeCount; ++i) raw.inkValues += pdf_array_len(context, pdf_array_get(context, ink, i)) / 2 * 2;
    // The test keeps a missing author apart from an empty one: without /T the pointer stays null.
    if (pdf_dict_get(context, annotation, PDF_NAME(T))) raw.author = pdf_dict_get_text_string(context, annotation, PDF_NAME(T));
    if (raw.type == PDF_ANNOT_FREE_TEXT) {
        raw.contents = pdf_dict_get_text_string(context, annotation, PDF_NAME(Contents));
        const char* appearance = pdf_dict_get_text_string(context, annotation, PDF_NAME(DA));
        const char* font = nullptr;
        // Without an appearance string the font size and the colour count stay 0, and readMark
        // puts its own defaults in their place.
        if (appearance && appearance[0])
            pdf_parse_default_appearance(context, appearance, &font, &raw.fontSize, &raw.textColorCount, raw.textColor);
    }
}

// C calls only; `values` holds raw.quadValues, `lengths` raw.strokeCount, `points` raw.inkValues.
void readPoints(fz_context* context, pdf_obj* annotation, const RawMark& raw, float* values, int* lengths, float* points) {
    // Second pass over the annotation, into buffers sized by the counts of readRaw. The annotation
    // must not change between the two, or the counts would no longer fit the buffers.
    pdf_obj* quads = pdf_dict_get(context, annotation, PDF_NAME(QuadPoints));
    for (int i = 0; i < raw.quadValues; ++i) values[i] = pdf_array_get_real(context, quads, i);
    pdf_obj* ink = pdf_dict_get(context, annotation, PDF_NAME(InkList));
    int at = 0;
    for (int stroke = 0; stroke < raw.strokeCount; ++stroke) {
        pdf_obj* list = pdf_array_get(context, ink, stroke);
        // Rounded exactly as in readRaw, so the strokes together fill `points` and do not run past
        // it.
        lengths[stroke] = pdf_array_len(context, list) / 2 * 2;
        for (int i = 0; i < lengths[stroke]; ++i) points[at++] = pdf_array_get_real(context, list, i);
    }
}

// Expects a type that editableType let through; of those only the square is left for the default.
MarkKind kindOf(int type) {
    switch (type) {
    case PDF_ANNOT_HIGHLIGHT: return MarkKind::Highlight;
    case PDF_ANNOT_UNDERLINE: return MarkKind::Underline;
    case PDF_ANNOT_STRIKE_OUT: return MarkKind::StrikeOut;
    case PDF_ANNOT_INK: return MarkKind::Ink;
    case PDF_ANNOT_FREE_TEXT: return MarkKind::FreeText;
    default: return MarkKind::Square;
    }
}

// The mark of one annotation, or nothing when the editor does not take it.
std::optional<Mark> readMark(fz_context* context, pdf_obj* annotation, int annotationIndex) {
    // MuPDF leaves a failed call with a long jump, which runs no C++ destructors. So the work is
    // split: the first guarded call only counts, the vectors are allocated outside, and the second
    // call fills them through plain pointers.
    RawMark raw;
    guarded(context, [&] { readRaw(context, annotation, raw); });
    if (raw.type < 0) return std::nullopt;
    std::vector<float> quadValues(static_cast<size_t>(raw.quadValues));
    std::vector<int> strokeLengths(static_cast<size_t>(raw.strokeCount));
    std::vector<float> inkValues(static_cast<size_t>(raw.inkValues));
    float* quadData = quadValues.data();
    int* lengthData = strokeLengths.data();
    float* inkData = inkValues.data();
    guarded(context, [&] { readPoints(context, annotation, raw, quadData, lengthData, inkData); });

    Mark mark;
    mark.kind = kindOf(raw.type);
    // From two corners to corner and size: a /Rect of 100 200 150 220 becomes x 100, y 200, width
    // 50, height 20.
    mark.bounds = {raw.rect.x0, raw.rect.y0, raw.rect.x1 - raw.rect.x0, raw.rect.y1 - raw.rect.y0};
    // Points are held relative to the corner of the bounds, so a moved mark keeps the same numbers
    // and sameContent still finds it equal. With bounds at 100, 200 the point 110, 205 becomes 10,
    // 5.
    const auto relative = [&](float x, float y) { return Point{x - mark.bounds.x, y - mark.bounds.y}; };
    if (raw.author) mark.author = raw.author;
    if (mark.kind == MarkKind::FreeText) {
        // A text box's colour is its text's; its /C would be a background the editor does not draw.
        mark.color = raw.textColorCount ? colorOf(raw.textColorCount, raw.textColor, 1) : Color{0, 0, 0, 1};
        // A size of 0, or no size at all, becomes 12.
        mark.fontSize = raw.fontSize > 0 ? raw.fontSize : 12;
        if (raw.contents) mark.text = raw.contents;
        mark.lineWidth = raw.border;
    } else {
        // The opacity goes to the main colour only; the interior is taken as opaque.
        mark.color = colorOf(raw.colorCount, raw.color, raw.alpha);
        if (raw.interiorCount) mark.interior = colorOf(raw.interiorCount, raw.interior, 1);
        if (mark.kind == MarkKind::Ink || mark.kind == MarkKind::Square) mark.lineWidth = raw.border;
    }
    const bool marksText = mark.kind == MarkKind::Highlight || mark.kind == MarkKind::Underline ||
                           mark.kind == MarkKind::StrikeOut;
    if (marksText) {
        for (size_t i = 0; i + 1 < quadValues.size(); i += 2) mark.quad.push_back(relative(quadValues[i], quadValues[i + 1]));
        // Without usable /QuadPoints the whole rectangle is marked, its corners in the order upper
        // left, upper right, lower left, lower right.
        if (mark.quad.empty())
            mark.quad = {{0, mark.bounds.height}, {mark.bounds.width, mark.bounds.height}, {0, 0}, {mark.bounds.width, 0}};
    }
    // Runs on through all strokes, since their points lie one after another in a single array. The
    // lengths are even, so each step takes a whole point.
    size_t at = 0;
    for (int length : strokeLengths) {
        std::vector<Point> stroke;
        for (int i = 0; i < length; i += 2, at += 2) stroke.push_back(relative(inkValues[at], inkValues[at + 1]));
        if (!stroke.empty()) mark.strokes.push_back(std::move(stroke));
    }
    // An /InkList whose strokes hold no whole point passes editableType and is turned away here.
    if (mark.kind == MarkKind::Ink && mark.strokes.empty()) return std::nullopt;
    // The index and the bounds as read from the file; planExistingMarks pairs an edited mark with
    // its annotation by this index.
    mark.origin = MarkOrigin{annotationIndex, mark.bounds};
    return mark;
}

// Compares exactly: the smallest difference counts as a change of colour.
bool sameColor(const Color& first, const Color& second) {
    return first.red == second.red && first.green == second.green && first.blue == second.blue &&
           first.alpha == second.alpha;
}

// Everything but the place: a moved mark has the same content.
bool sameContent(const Mark& first, const Mark& second) {
    // Width and height are compared but x and y are not, so resizing a mark is a change of content
    // and shifting it is none. The origin is left out as well.
    return first.kind == second.kind && sameColor(first.color, second.color) &&
           first.interior.has_value() == second.interior.has_value() &&
           (!first.interior || sameColor(*first.interior, *second.interior)) && first.lineWidth == second.lineWidth &&
           first.quad == second.quad && first.strokes == second.strokes && first.author == second.author &&
           first.removesCoveredContent == second.removesCoveredContent && first.text == second.text &&
           first.fontSize == second.fontSize && first.bounds.width == second.bounds.width &&
           first.bounds.height == second.bounds.height;
}

// The copy's annotation that `change` is about, or null. C calls only.
pdf_obj* findAgain(fz_context* context, pdf_obj* annotations, const ExistingMarkChange& change) {
    // The rectangle in `change` was rebuilt from corner and size and rounded to float on the way,
    // so its edges may differ from the file's in the last digits; 0.01 allows for that.
    const auto matches = [&](pdf_obj* annotation) {
        if (editableType(context, annotation) != change.subtype) return false;
        const fz_rect rect = pdf_to_rect(context, pdf_dict_get(context, annotation, PDF_NAME(Rect)));
        return std::fabs(rect.x0 - change.rect.x0) < 0.01f && std::fabs(rect.y0 - change.rect.y0) < 0.01f &&
               std::fabs(rect.x1 - change.rect.x1) < 0.01f && std::fabs(rect.y1 - change.rect.y1) < 0.01f;
    };
    // The index comes first because it tells apart two annotations of the same kind and rectangle.
    // Only if the entry there does not match is the whole array searched, and the first match
    // taken.
    pdf_obj* expected = pdf_array_get(context, annotations, change.annotationIndex);
    if (expected && matches(expected)) return expected;
    const int count = pdf_array_len(context, annotations);
    for (int i = 0; i < count; ++i)
        if (matches(pdf_array_get(context, annotations, i))) return pdf_array_get(context, annotations, i);
    return nullptr;
}

// C calls only.
void shiftPoints(fz_context* context, pdf_obj* array, float dx, float dy) {
    const int count = pdf_array_len(context, array);
    // Even positions are x, odd ones y: 10 20 30 40 moved by 5 and -3 becomes 15 17 35 37.
    for (int i = 0; i < count; ++i)
        pdf_array_put_drop(context, array, i, pdf_new_real(context, pdf_array_get_real(context, array, i) + (i % 2 ? dy : dx)));
}

// Moves the annotation with its points; its appearance is drawn into /Rect and moves along. C
// calls only.
void move(fz_context* context, pdf_obj* annotation, float dx, float dy) {
    fz_rect rect = pdf_to_rect(context, pdf_dict_get(context, annotation, PDF_NAME(Rect)));
    rect = fz_translate_rect(rect, dx, dy);
    pdf_dict_put_rect(context, annotation, PDF_NAME(Rect), rect);
    shiftPoints(context, pdf_dict_get(context, annotation, PDF_NAME(QuadPoints)), dx, dy);
    // The callout line of a text box is in page coordinates like the other points, so it has to
    // move too.
    shiftPoints(context, pdf_dict_gets(context, annotation, "CL"), dx, dy);
    pdf_obj* ink = pdf_dict_get(context, annotation, PDF_NAME(InkList));
    for (int i = 0; i < pdf_array_len(context, ink); ++i) shiftPoints(context, pdf_array_get(context, ink, i), dx, dy);
}

// Removes the annotation and its pop-up note from the page. C calls only.
void removeFrom(fz_context* context, pdf_obj* annotations, pdf_obj* annotation) {
    const int index = pdf_array_find(context, annotations, annotation);
    // The annotation is still read below, after it has left the array; the reference held by
    // applyExistingMarkChanges keeps it alive.
    if (index >= 0) pdf_array_delete(context, annotations, index);
    // Backwards, so that a deletion does not shift the entries still to be visited.
    for (int i = pdf_array_len(context, annotations) - 1; i >= 0; --i) {
        pdf_obj* other = pdf_array_get(context, annotations, i);
        // Either side may name the other: the annotation through its /Popup, or the pop-up through
        // its /Parent. One link is enough.
        const bool isItsPopup = !pdf_objcmp(context, other, pdf_dict_get(context, annotation, PDF_NAME(Popup))) ||
                                (pdf_name_eq(context, pdf_dict_get(context, other, PDF_NAME(Subtype)), PDF_NAME(Popup)) &&
                                 !pdf_objcmp(context, pdf_dict_get(context, other, PDF_NAME(Parent)), annotation));
        if (isItsPopup) pdf_array_delete(context, annotations, i);
    }
}

}  // namespace

// Answers for kind, flags and size; readMark can still give no mark, as for ink without a whole
// point.
bool isEditableMark(fz_context* context, pdf_obj* annotation) { return editableType(context, annotation) >= 0; }

// The index kept with each mark is its position in the whole /Annots array, skipped entries
// included: after a link at 0, a highlight has index 1 though it is the first mark returned.
std::vector<Mark> readExistingMarks(fz_context* context, pdf_document* document, int pageIndex) {
    pdf_obj* annotations = nullptr;
    int count = 0;
    guarded(context, [&] {
        annotations = pdf_dict_get(context, pdf_lookup_page_obj(context, document, pageIndex), PDF_NAME(Annots));
        count = pdf_array_len(context, annotations);
    });
    std::vector<Mark> marks;
    for (int i = 0; i < count; ++i) {
        pdf_obj* annotation = nullptr;
        guarded(context, [&] { annotation = pdf_array_get(context, annotations, i); });
        try {
            if (auto mark = readMark(context, annotation, i)) marks.push_back(std::move(*mark));
        } catch (const PdfFailure&) {
            // A damaged annotation stays as the file has it, out of the editor's reach.
        }
    }
    return marks;
}

// Works in three passes: pair the marks with the file's annotations, remove the annotations left
// unpaired, then add to each change what findAgain needs. A highlight moved from x 100 to 110
// gives one change with dx 10; a recoloured one gives a removal and is written anew.
ExistingMarksPlan planExistingMarks(fz_context* context, pdf_document* source, int pageIndex,
                                    const std::vector<Mark>& marks) {
    ExistingMarksPlan plan;
    // Writing anew is the default; only a mark paired with an annotation of equal content is let
    // off.
    plan.writeAnew.assign(marks.size(), true);
    // Annotations the user deleted are known only from the file.
    const std::vector<Mark> existing = readExistingMarks(context, source, pageIndex);
    std::vector<bool> kept(existing.size(), false);
    for (size_t m = 0; m < marks.size(); ++m) {
        const Mark& mark = marks[m];
        // A mark without an origin did not come from the file.
        if (!mark.origin) continue;
        const auto found = std::find_if(existing.begin(), existing.end(), [&](const Mark& candidate) {
            return candidate.origin->annotationIndex == mark.origin->annotationIndex;
        });
        if (found == existing.end()) continue;
        const size_t index = static_cast<size_t>(found - existing.begin());
        // A second mark standing for the same annotation, or a changed one, is written anew.
        if (kept[index] || !sameContent(mark, *found)) continue;
        // Set before the test for movement, so an annotation that stays in place is not removed
        // below.
        kept[index] = true;
        plan.writeAnew[m] = false;
        const double dx = mark.bounds.x - found->bounds.x;
        const double dy = mark.bounds.y - found->bounds.y;
        // An annotation neither moved nor changed needs no entry and stays as the file has it.
        if (dx == 0 && dy == 0) continue;
        ExistingMarkChange& change = plan.changes.emplace_back();
        change.annotationIndex = found->origin->annotationIndex;
        change.dx = static_cast<float>(dx);
        change.dy = static_cast<float>(dy);
    }
    for (size_t e = 0; e < existing.size(); ++e) {
        // Left unpaired are annotations whose mark was deleted and those whose mark changed. Both
        // must go, the second because its new version would otherwise stand beside the old one.
        if (kept[e]) continue;
        ExistingMarkChange& change = plan.changes.emplace_back();
        change.annotationIndex = existing[e].origin->annotationIndex;
        change.remove = true;
    }
    // What the copy's page is searched for: the annotation's kind and rectangle as the file has them.
    for (ExistingMarkChange& change : plan.changes) {
        // The search cannot fail, as every change took its index from an entry of `existing`; so
        // the result is used unchecked.
        const auto found = std::find_if(existing.begin(), existing.end(), [&](const Mark& candidate) {
            return candidate.origin->annotationIndex == change.annotationIndex;
        });
        const Rect& bounds = found->origin->bounds;
        change.rect = fz_make_rect(static_cast<float>(bounds.x), static_cast<float>(bounds.y),
                                   static_cast<float>(bounds.x + bounds.width), static_cast<float>(bounds.y + bounds.height));
        // The reverse of kindOf, because findAgain compares MuPDF's types.
        switch (found->kind) {
        case MarkKind::Highlight: change.subtype = PDF_ANNOT_HIGHLIGHT; break;
        case MarkKind::Underline: change.subtype = PDF_ANNOT_UNDERLINE; break;
        case MarkKind::StrikeOut: change.subtype = PDF_ANNOT_STRIKE_OUT; break;
        case MarkKind::Ink: change.subtype = PDF_ANNOT_INK; break;
        case MarkKind::Square: change.subtype = PDF_ANNOT_SQUARE; break;
        case MarkKind::FreeText: change.subtype = PDF_ANNOT_FREE_TEXT; break;
        }
    }
    return plan;
}

// `scratch` is the caller's memory with room for `count` pointers. It holds a counted reference to
// each annotation found while the changes are made.
void applyExistingMarkChanges(fz_context* context, pdf_document* document, int pageIndex,
                              const ExistingMarkChange* changes, size_t count, pdf_obj** scratch) {
    if (count == 0) return;
    pdf_obj* annotations = pdf_dict_get(context, pdf_lookup_page_obj(context, document, pageIndex), PDF_NAME(Annots));
    // Cleared before the try, so that after an early failure the cleanup meets only null or a
    // reference really held.
    for (size_t i = 0; i < count; ++i) scratch[i] = nullptr;
    fz_try(context) {
        // Every annotation is found before any goes, so that removals cannot shift the others.
        for (size_t i = 0; i < count; ++i) scratch[i] = pdf_keep_obj(context, findAgain(context, annotations, changes[i]));
        for (size_t i = 0; i < count; ++i) {
            // Null when findAgain met no matching annotation on the copy's page.
            if (!scratch[i]) continue;
            if (changes[i].remove) removeFrom(context, annotations, scratch[i]);
            else move(context, scratch[i], changes[i].dx, changes[i].dy);
        }
    }
    // Runs after success and failure alike, so each reference taken above is given back once.
    fz_always(context) {
        for (size_t i = 0; i < count; ++i) pdf_drop_obj(context, scratch[i]);
    }
    fz_catch(context) { fz_rethrow(context); }
}

}  // namespace detail

// Reads the page again on each call, so the marks show the document as it is now.
std::vector<Mark> MarkupSource::marks(int index) const { return detail::readExistingMarks(m_context, m_document, index); }

}  // namespace quarrix::pdf
