// The annotations a page already holds of the kinds the editor makes (highlight, underline,
// strike-out, ink, box, text box): the editor loads them as marks the user can move and delete.
// Three places agree on which they are: the reader that makes the marks, the page drawing that
// leaves them to the editor (which paints them where the user moves them), and the writer that
// keeps, moves or removes them in a copy. An annotation the user did not touch is kept as the
// file holds it, never written anew.
#pragma once

#include "platform/pdf/pdf_markup.h"
#include "platform/pdf/private/mupdf.h"

#include <vector>

namespace quarrix::pdf::detail {

// Whether the editor takes `annotation` as one of its marks: a shown, unlocked annotation of one
// of those kinds with something to draw. C calls only.
bool isEditableMark(fz_context* context, pdf_obj* annotation);

// The page's editable annotations as marks, each with its origin.
std::vector<Mark> readExistingMarks(fz_context* context, pdf_document* document, int pageIndex);

// What a copy does with one editable annotation of a source page.
struct ExistingMarkChange {
    int annotationIndex = 0;  // in the source page's /Annots
    int subtype = 0;          // its pdf_annot_type and rectangle, to find it again in the copy
    fz_rect rect{};
    bool remove = false;      // else it moves by (dx, dy)
    float dx = 0;
    float dy = 0;
};

struct ExistingMarksPlan {
    std::vector<ExistingMarkChange> changes;
    // For each of the page's marks: true when it is written as a new annotation (a mark the
    // editor made, or a loaded one whose content changed); false when the file's own
    // annotation stands for it.
    std::vector<bool> writeAnew;
};

// Compares the page's marks with the editable annotations of the source page they come from.
ExistingMarksPlan planExistingMarks(fz_context* context, pdf_document* source, int pageIndex,
                                    const std::vector<Mark>& marks);

// Carries out the changes on the copy's page, whose /Annots came from the source page unchanged.
// An annotation that cannot be found again by its kind and rectangle is left alone. `scratch`
// holds `count` entries. C calls only.
void applyExistingMarkChanges(fz_context* context, pdf_document* document, int pageIndex,
                              const ExistingMarkChange* changes, size_t count, pdf_obj** scratch);

}  // namespace quarrix::pdf::detail
