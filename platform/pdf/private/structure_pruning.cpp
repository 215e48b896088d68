/*
 * MCIDs that enclose painting are collected by running a page's content through a MuPDF processor,
 * and the structure tree is later walked to remove what leads to nothing. An MCID present in a
 * page's before list but absent from its after list counts as emptied. The walk works bottom up,
 * so an element falls once its last kid has, and its object number is gathered so that the parent
 * tree can be cleaned afterwards. MuPDF errors are long jumps that skip C++ destructors, so the
 * state here is plain data.
 */
#include "platform/pdf/private/structure_pruning.h"

#include <cstdlib>
#include <cstring>

namespace quarrix::pdf::detail {

namespace {

constexpr int maximumDepth = 256;  // of the structure tree, and of marked content within a page

void add(fz_context* context, MarkedContent* list, int value) {
    if (list->count == list->capacity) {
        // Capacity goes 0, 16, 32, 64 and so on. If the reallocation throws, list->ids has not
        // been assigned yet, so the list still owns its old block.
        const int capacity = list->capacity < 16 ? 16 : list->capacity * 2;
        list->ids = fz_realloc_array(context, list->ids, capacity, int);
        list->capacity = capacity;
    }
    list->ids[list->count++] = value;
}

int compareInts(const void* first, const void* second) {
    const int a = *static_cast<const int*>(first), b = *static_cast<const int*>(second);
    // Comparing instead of subtracting avoids signed overflow for values far apart.
    return (a > b) - (a < b);
}

// Prepares a list for the binary search in holds. After sorting, kept is the length of the unique
// prefix: 5 3 5 3 becomes 3 3 5 5, the first 5 moves to index 1 and count ends at 2.
void sortUnique(MarkedContent* list) {
    if (list->count < 2) return;
    std::qsort(list->ids, static_cast<size_t>(list->count), sizeof(int), compareInts);
    int kept = 1;
    for (int i = 1; i < list->count; ++i)
        if (list->ids[i] != list->ids[kept - 1]) list->ids[kept++] = list->ids[i];
    list->count = kept;
}

// The list must have been through sortUnique since its last add. The count test also keeps a null
// ids away from bsearch.
bool holds(const MarkedContent* list, int value) {
    return list->count > 0 && std::bsearch(&value, list->ids, static_cast<size_t>(list->count), sizeof(int), compareInts);
}

// ---- Marked content with something drawn inside it

struct Finder {
    // Must stay the first member: the callbacks receive a pointer to it and cast that back to the
    // Finder.
    pdf_processor super;
    int open[maximumDepth];  // the MCID of each open sequence, -1 for one without
    // May pass maximumDepth: deeper sequences are counted but not stored, so their closing
    // operators still pair up.
    int depth;
    MarkedContent* found;
};

void beginWithProperties(fz_context* context, pdf_processor* processor, const char*, pdf_obj*, pdf_obj* cooked) {
    Finder* finder = reinterpret_cast<Finder*>(processor);
    int id = -1;
    // cooked is the property list after a name has been looked up in the resources, so inline and
    // named properties both give their MCID here.
    pdf_obj* value = pdf_dict_get(context, cooked, PDF_NAME(MCID));
    if (pdf_is_int(context, value)) id = pdf_to_int(context, value);
    if (finder->depth < maximumDepth) finder->open[finder->depth] = id;
    ++finder->depth;
}

void begin(fz_context*, pdf_processor* processor, const char*) {
    Finder* finder = reinterpret_cast<Finder*>(processor);
    if (finder->depth < maximumDepth) finder->open[finder->depth] = -1;
    ++finder->depth;
}

void end(fz_context*, pdf_processor* processor) {
    Finder* finder = reinterpret_cast<Finder*>(processor);
    // A stray EMC with nothing open is ignored, otherwise depth would go negative and index before
    // open.
    if (finder->depth > 0) --finder->depth;
}

// Credits the painting to each stored open sequence, not just the innermost: with 3, -1, 7 open,
// both 3 and 7 are added. Repeats pile up until readDrawnMarkedContent removes them.
void drawn(fz_context* context, pdf_processor* processor) {
    Finder* finder = reinterpret_cast<Finder*>(processor);
    const int depth = finder->depth < maximumDepth ? finder->depth : maximumDepth;
    for (int i = 0; i < depth; ++i)
        if (finder->open[i] >= 0) add(context, finder->found, finder->open[i]);
}

void drawnText(fz_context* context, pdf_processor* processor, char*, size_t) { drawn(context, processor); }
void drawnSpacedText(fz_context* context, pdf_processor* processor, float, float, char*, size_t) { drawn(context, processor); }
void drawnArray(fz_context* context, pdf_processor* processor, pdf_obj*) { drawn(context, processor); }
void drawnInline(fz_context* context, pdf_processor* processor, fz_image*, const char*) { drawn(context, processor); }
void drawnShade(fz_context* context, pdf_processor* processor, const char*, fz_shade*) { drawn(context, processor); }
void drawnImage(fz_context* context, pdf_processor* processor, const char*, fz_image*) { drawn(context, processor); }
// The form counts as something painted, but its own content stream is not entered, so MCIDs inside
// it do not mix with those of the page.
void drawnForm(fz_context* context, pdf_processor* processor, const char*, pdf_obj*, pdf_obj*) { drawn(context, processor); }

// ---- The structure tree

struct Pruning {
    // Both arrays belong to the caller and have pageCount entries, in the same order as pages.
    const MarkedContent* before;
    const MarkedContent* after;
    int pageCount;
    int* pages;                // the object number of each page, by index
    MarkedContent annotations; // object numbers of the annotations the pages hold, sorted
    MarkedContent dropped;     // object numbers of the elements taken out of the tree
};

int pageIndexOf(const Pruning* pruning, int number) {
    for (int i = 0; i < pruning->pageCount; ++i)
        if (pruning->pages[i] == number) return i;
    return -1;
}

// Whether a white-out emptied the marked content `id` of the page with object number `page`.
bool isEmptied(const Pruning* pruning, int page, int id) {
    // The walk starts with page 0, meaning that no Pg has been met yet. With the page unknown, the
    // content is kept.
    if (page <= 0) return false;
    const int index = pageIndexOf(pruning, page);
    if (index < 0 || !pruning->before[index].isRead) return false;
    // An id missing from the before list too had nothing painted in it to begin with, so it is not
    // treated as emptied.
    return holds(&pruning->before[index], id) && !holds(&pruning->after[index], id);
}

bool isName(fz_context* context, pdf_obj* object, const char* name) {
    return pdf_is_name(context, object) && std::strcmp(pdf_to_name(context, object), name) == 0;
}

// A holder's own Pg wins over the page inherited from its parent. A direct object there has no
// number to match against pages, so the inherited one stays.
int pageNumberOf(fz_context* context, pdf_obj* holder, int inherited) {
    pdf_obj* page = pdf_dict_gets(context, holder, "Pg");
    return pdf_is_indirect(context, page) ? pdf_to_num(context, page) : inherited;
}

bool pruneElement(fz_context* context, pdf_obj* element, int page, Pruning* pruning, int depth);

// Whether one kid of an element (on page `page`) still leads to something in the copy.
bool keepsKid(fz_context* context, pdf_obj* kid, int page, Pruning* pruning, int depth) {
    // A bare integer is an MCID on the page inherited from the enclosing element.
    if (pdf_is_int(context, kid)) return !isEmptied(pruning, page, pdf_to_int(context, kid));
    if (!pdf_is_dict(context, kid)) return !pdf_is_null(context, kid);
    pdf_obj* type = pdf_dict_get(context, kid, PDF_NAME(Type));
    if (isName(context, type, "MCR")) {
        if (pdf_dict_gets(context, kid, "Stm")) return true;  // content of a form: not judged here
        return !isEmptied(pruning, pageNumberOf(context, kid, page), pdf_dict_get_int(context, kid, PDF_NAME(MCID)));
    }
    if (isName(context, type, "OBJR")) {
        pdf_obj* object = pdf_dict_gets(context, kid, "Obj");
        if (pdf_is_null(context, object)) return false;
        // An annotation (a dictionary, not a stream like a form) counts while a page holds it.
        if (pdf_is_stream(context, object) || !pdf_dict_get(context, object, PDF_NAME(Rect))) return true;
        // An annotation without an object number cannot be found in the sorted list, so its
        // reference is dropped.
        return pdf_is_indirect(context, object) && holds(&pruning->annotations, pdf_to_num(context, object));
    }
    // The mark stays on while the subtree is walked, so meeting it again means a descendant points
    // back up. This early return must not unmark, since the mark belongs to the outer call.
    if (pdf_is_indirect(context, kid) && pdf_mark_obj(context, kid)) return true;  // a loop: left alone
    bool kept = true;
    fz_var(kept);
    fz_try(context) { kept = pruneElement(context, kid, page, pruning, depth + 1); }
    fz_always(context) {
        // Runs after a failure too, or the object would stay marked and a later walk would take it
        // for a loop.
        if (pdf_is_indirect(context, kid)) pdf_unmark_obj(context, kid);
    }
    fz_catch(context) { fz_rethrow(context); }
    if (!kept && pdf_is_indirect(context, kid)) add(context, &pruning->dropped, pdf_to_num(context, kid));
    return kept;
}

// Drops the kids of `element` that lead to nothing any more; answers whether it still leads to
// something (an element that never had kids does).
bool pruneElement(fz_context* context, pdf_obj* element, int page, Pruning* pruning, int depth) {
    // Too deep to judge, so the element is kept as it is.
    if (depth > maximumDepth) return true;
    page = pageNumberOf(context, element, page);
    pdf_obj* kids = pdf_dict_get(context, element, PDF_NAME(K));
    if (!kids) return true;
    if (!pdf_is_array(context, kids)) {
        if (keepsKid(context, kids, page, pruning, depth)) return true;
        pdf_dict_del(context, element, PDF_NAME(K));
        return false;
    }
    const int count = pdf_array_len(context, kids);
    if (count == 0) return true;
    int left = count;
    // Going backwards, a deletion shifts only kids that have already been judged.
    for (int i = count - 1; i >= 0; --i) {
        if (keepsKid(context, pdf_array_get(context, kids, i), page, pruning, depth)) continue;
        pdf_array_delete(context, kids, i);
        --left;
    }
    if (left > 0) return true;
    // The false answer makes the caller remove this element in turn: if a paragraph's only kid is
    // a span whose only MCID was emptied, the span goes first and then the paragraph.
    pdf_dict_del(context, element, PDF_NAME(K));
    return false;
}

// The parent tree forgets the elements taken out: in a page's list they become null; an entry
// of one annotation or form that leads to one goes.
void forgetDropped(fz_context* context, pdf_obj* node, const Pruning* pruning, int depth) {
    // Nodes are not marked here, so the depth limit is also what ends a loop through Kids.
    if (depth > 32 || !pdf_is_dict(context, node)) return;
    pdf_obj* numbers = pdf_dict_get(context, node, PDF_NAME(Nums));
    // Nums alternates keys and values, so i starts on the last value and moves by pairs. Going
    // backwards keeps the lower pairs in place when one is deleted.
    for (int i = pdf_array_len(context, numbers) - 1; i >= 1; i -= 2) {
        pdf_obj* value = pdf_array_get(context, numbers, i);
        if (pdf_is_array(context, value)) {
            for (int j = 0; j < pdf_array_len(context, value); ++j) {
                pdf_obj* item = pdf_array_get(context, value, j);
                // The slot is nulled and not removed because a page's list is indexed by MCID:
                // with A B C and B dropped, MCID 2 must still find C.
                if (pdf_is_indirect(context, item) && holds(&pruning->dropped, pdf_to_num(context, item)))
                    pdf_array_put(context, value, j, PDF_NULL);
            }
        } else if (pdf_is_indirect(context, value) && holds(&pruning->dropped, pdf_to_num(context, value))) {
            // The value goes before its key, so that i - 1 still points at the key.
            pdf_array_delete(context, numbers, i);
            pdf_array_delete(context, numbers, i - 1);
        }
    }
    pdf_obj* kids = pdf_dict_get(context, node, PDF_NAME(Kids));
    for (int i = 0; i < pdf_array_len(context, kids); ++i) forgetDropped(context, pdf_array_get(context, kids, i), pruning, depth + 1);
}

}  // namespace

bool hasStructure(fz_context* context, pdf_document* document) {
    pdf_obj* root = pdf_dict_get(context, pdf_trailer(context, document), PDF_NAME(Root));
    return pdf_is_dict(context, pdf_dict_gets(context, root, "StructTreeRoot"));
}

void readDrawnMarkedContent(fz_context* context, pdf_document* document, int pageIndex, MarkedContent* found) {
    pdf_obj* page = pdf_lookup_page_obj(context, document, pageIndex);
    Finder* finder = static_cast<Finder*>(pdf_new_processor(context, sizeof(Finder)));
    finder->depth = 0;
    finder->found = found;
    pdf_processor* processor = &finder->super;
    processor->op_BMC = begin;
    processor->op_BDC = beginWithProperties;
    processor->op_EMC = end;
    // The n operator gets no handler, so a path used only for clipping does not count as drawn.
    processor->op_S = processor->op_s = processor->op_F = processor->op_f = processor->op_fstar = drawn;
    processor->op_B = processor->op_Bstar = processor->op_b = processor->op_bstar = drawn;
    processor->op_Tj = processor->op_squote = drawnText;
    processor->op_dquote = drawnSpacedText;
    processor->op_TJ = drawnArray;
    processor->op_BI = drawnInline;
    processor->op_sh = drawnShade;
    processor->op_Do_image = drawnImage;
    processor->op_Do_form = drawnForm;
    fz_try(context) {
        pdf_process_contents(context, processor, document, pdf_dict_get_inheritable(context, page, PDF_NAME(Resources)),
                             pdf_dict_get(context, page, PDF_NAME(Contents)), nullptr);
        pdf_close_processor(context, processor);
    }
    fz_always(context) { pdf_drop_processor(context, processor); }
    fz_catch(context) { fz_rethrow(context); }
    sortUnique(found);
    // Reached only when the whole page was processed. After a failure isRead stays false, and the
    // ids gathered so far remain the caller's to free.
    found->isRead = true;
}

void pruneStructure(fz_context* context, pdf_document* document, const MarkedContent* before,
                    const MarkedContent* after, int pageCount) {
    pdf_obj* root = pdf_dict_get(context, pdf_trailer(context, document), PDF_NAME(Root));
    pdf_obj* tree = pdf_dict_gets(context, root, "StructTreeRoot");
    if (!pdf_is_dict(context, tree)) return;
    Pruning pruning{before, after, pageCount, nullptr, {}, {}};
    // pages is assigned inside the try and freed in fz_always. Without fz_var its value there
    // could be stale after a long jump.
    fz_var(pruning.pages);
    fz_try(context) {
        pruning.pages = fz_malloc_array(context, pageCount > 0 ? pageCount : 1, int);
        for (int i = 0; i < pageCount; ++i) {
            pdf_obj* page = pdf_lookup_page_obj(context, document, i);
            pruning.pages[i] = pdf_to_num(context, page);
            pdf_obj* annotations = pdf_dict_get(context, page, PDF_NAME(Annots));
            for (int a = 0; a < pdf_array_len(context, annotations); ++a) {
                pdf_obj* annotation = pdf_array_get(context, annotations, a);
                if (pdf_is_indirect(context, annotation)) add(context, &pruning.annotations, pdf_to_num(context, annotation));
            }
        }
        // Has to come before the walk, in which keepsKid searches this list.
        sortUnique(&pruning.annotations);
        pdf_obj* top = pdf_dict_get(context, tree, PDF_NAME(K));
        if (pdf_is_array(context, top)) {
            for (int i = pdf_array_len(context, top) - 1; i >= 0; --i)
                if (!keepsKid(context, pdf_array_get(context, top, i), 0, &pruning, 0)) pdf_array_delete(context, top, i);
        } else if (top && !keepsKid(context, top, 0, &pruning, 0)) {
            pdf_dict_del(context, tree, PDF_NAME(K));
        }
        // Elements are only appended during the walk and first searched below, so one sort here is
        // enough.
        sortUnique(&pruning.dropped);
        if (pruning.dropped.count > 0) forgetDropped(context, pdf_dict_gets(context, tree, "ParentTree"), &pruning, 0);
    }
    fz_always(context) {
        fz_free(context, pruning.pages);
        fz_free(context, pruning.annotations.ids);
        fz_free(context, pruning.dropped.ids);
    }
    fz_catch(context) { fz_rethrow(context); }
}

}  // namespace quarrix::pdf::detail
