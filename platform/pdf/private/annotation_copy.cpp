#include "platform/pdf/private/annotation_copy.h"

#include "platform/pdf/private/deep_stack.h"
#include "platform/pdf/private/mupdf.h"

#include <algorithm>
#include <cstring>

namespace quarrix::pdf::detail {

namespace {

// The state of one copy, plain data so it can live across MuPDF's jumps. `copied` maps a source
// object number to its copy's number (0: not copied yet); the pages' entries are set beforehand.
struct Grafting {
    pdf_document* source;
    pdf_document* destination;
    int* copied;
    int length;
    const char* const* pageFiles;  // by source page index; null when pages left behind went nowhere
    int pageFileCount;
    // By source object number: an annotation of one of the pages being copied.
    char* isOnCopiedPage;
    bool hasForm;       // the source has a form, so its widgets come along as fields
    int* widgets;       // the copied widgets' object numbers in the destination
    int widgetCount;
    int widgetCapacity;
};

bool isWidget(fz_context* context, pdf_obj* object) {
    return pdf_name_eq(context, pdf_dict_get(context, object, PDF_NAME(Subtype)), PDF_NAME(Widget));
}

bool isPageTreeNode(fz_context* context, pdf_obj* object) {
    pdf_obj* type = pdf_dict_get(context, object, PDF_NAME(Type));
    return pdf_name_eq(context, type, PDF_NAME(Page)) || pdf_name_eq(context, type, PDF_NAME(Pages)) ||
           pdf_name_eq(context, type, PDF_NAME(Catalog));
}

// MuPDF's graft, except that a page, the page tree or the catalog that has no copy becomes null.
pdf_obj* copyObject(fz_context* context, Grafting* grafting, pdf_obj* object) {
    if (!pdf_get_bound_document(context, object)) return pdf_keep_obj(context, object);
    if (pdf_is_indirect(context, object)) {
        const int number = pdf_to_num(context, object);
        if (number < 1 || number >= grafting->length) return PDF_NULL;
        if (grafting->copied[number]) return pdf_new_indirect(context, grafting->destination, grafting->copied[number], 0);
        pdf_obj* resolved = pdf_resolve_indirect(context, object);
        if (!resolved || isPageTreeNode(context, resolved)) return PDF_NULL;
        // A field reaches all its widgets; those on pages left behind stay behind with them.
        if (isWidget(context, resolved) && !grafting->isOnCopiedPage[number]) return PDF_NULL;
        pdf_obj* copy = nullptr;
        pdf_obj* reference = nullptr;
        fz_buffer* buffer = nullptr;
        fz_var(copy);
        fz_var(reference);
        fz_var(buffer);
        fz_try(context) {
            const int copyNumber = pdf_create_object(context, grafting->destination);
            grafting->copied[number] = copyNumber;
            copy = copyObject(context, grafting, resolved);
            pdf_update_object(context, grafting->destination, copyNumber, copy);
            reference = pdf_new_indirect(context, grafting->destination, copyNumber, 0);
            if (pdf_is_stream(context, object)) {
                buffer = pdf_load_raw_stream_number(context, grafting->source, number);
                pdf_update_stream(context, grafting->destination, reference, buffer, 1);
            }
        }
        fz_always(context) {
            pdf_drop_obj(context, copy);
            fz_drop_buffer(context, buffer);
        }
        fz_catch(context) {
            pdf_drop_obj(context, reference);
            fz_rethrow(context);
        }
        return reference;
    }
    if (pdf_is_dict(context, object)) {
        const int length = pdf_dict_len(context, object);
        pdf_obj* dictionary = pdf_new_dict(context, grafting->destination, length);
        fz_try(context) {
            for (int index = 0; index < length; ++index)
                pdf_dict_put_drop(context, dictionary, pdf_dict_get_key(context, object, index),
                                  copyObject(context, grafting, pdf_dict_get_val(context, object, index)));
        }
        fz_catch(context) {
            pdf_drop_obj(context, dictionary);
            fz_rethrow(context);
        }
        return dictionary;
    }
    if (pdf_is_array(context, object)) {
        const int length = pdf_array_len(context, object);
        pdf_obj* array = pdf_new_array(context, grafting->destination, length);
        fz_try(context) {
            for (int index = 0; index < length; ++index)
                pdf_array_push_drop(context, array, copyObject(context, grafting, pdf_array_get(context, object, index)));
        }
        fz_catch(context) {
            pdf_drop_obj(context, array);
            fz_rethrow(context);
        }
        return array;
    }
    return pdf_keep_obj(context, object);
}

// The GoTo destination of a link, named ones looked up: an array whose first item is the
// target page. Null for links that lead elsewhere (a web address, another file, an action).
pdf_obj* explicitDestination(fz_context* context, pdf_document* source, pdf_obj* link) {
    pdf_obj* destination = pdf_dict_get(context, link, PDF_NAME(Dest));
    if (!destination) {
        pdf_obj* action = pdf_dict_get(context, link, PDF_NAME(A));
        if (!pdf_name_eq(context, pdf_dict_get(context, action, PDF_NAME(S)), PDF_NAME(GoTo))) return nullptr;
        destination = pdf_dict_get(context, action, PDF_NAME(D));
    }
    if (pdf_is_name(context, destination) || pdf_is_string(context, destination))
        destination = pdf_lookup_dest(context, source, destination);
    if (pdf_is_dict(context, destination)) destination = pdf_dict_get(context, destination, PDF_NAME(D));
    return pdf_is_array(context, destination) ? destination : nullptr;
}

// The same place in the file the page went to: a GoToR action whose destination names the page
// by its number there (always the first: each such file holds one page).
pdf_obj* remoteAction(fz_context* context, Grafting* grafting, pdf_obj* destination, const char* file) {
    pdf_obj* action = pdf_new_dict(context, grafting->destination, 3);
    fz_try(context) {
        pdf_dict_put(context, action, PDF_NAME(S), PDF_NAME(GoToR));
        pdf_obj* specification = pdf_dict_put_dict(context, action, PDF_NAME(F), 3);
        pdf_dict_put(context, specification, PDF_NAME(Type), PDF_NAME(Filespec));
        pdf_dict_put_string(context, specification, PDF_NAME(F), file, strlen(file));
        pdf_dict_put_text_string(context, specification, PDF_NAME(UF), file);
        pdf_obj* place = pdf_dict_put_array(context, action, PDF_NAME(D), pdf_array_len(context, destination));
        pdf_array_push_int(context, place, 0);
        for (int index = 1; index < pdf_array_len(context, destination); ++index)
            pdf_array_push_drop(context, place, copyObject(context, grafting, pdf_array_get(context, destination, index)));
    }
    fz_catch(context) {
        pdf_drop_obj(context, action);
        fz_rethrow(context);
    }
    return action;
}

// The file the target page of `destination` went to; null when it went nowhere.
const char* fileOfTarget(fz_context* context, const Grafting* grafting, pdf_obj* destination) {
    if (!grafting->pageFiles || !destination) return nullptr;
    pdf_obj* target = pdf_array_get(context, destination, 0);
    if (!pdf_name_eq(context, pdf_dict_get(context, target, PDF_NAME(Type)), PDF_NAME(Page))) return nullptr;
    const int page = pdf_lookup_page_number(context, grafting->source, target);
    return page >= 0 && page < grafting->pageFileCount ? grafting->pageFiles[page] : nullptr;
}

bool leadsToCopiedPage(fz_context* context, const Grafting* grafting, pdf_obj* destination) {
    pdf_obj* target = pdf_array_get(context, destination, 0);
    if (!pdf_is_indirect(context, target)) return false;
    const int number = pdf_to_num(context, target);
    return number > 0 && number < grafting->length && grafting->copied[number] != 0 &&
           pdf_name_eq(context, pdf_dict_get(context, target, PDF_NAME(Type)), PDF_NAME(Page));
}

// Appends the copy of one annotation to `annotations`, or nothing when it must stay behind.
void copyAnnotation(fz_context* context, Grafting* grafting, pdf_obj* annotation, pdf_obj* annotations) {
    pdf_obj* subtype = pdf_dict_get(context, annotation, PDF_NAME(Subtype));
    const bool isFieldWidget = pdf_name_eq(context, subtype, PDF_NAME(Widget));
    if (isFieldWidget && !grafting->hasForm) return;
    pdf_obj* destination = nullptr;
    const char* remoteFile = nullptr;
    const bool isLink = pdf_name_eq(context, subtype, PDF_NAME(Link));
    if (isLink) {
        destination = explicitDestination(context, grafting->source, annotation);
        const bool isGoTo = pdf_dict_get(context, annotation, PDF_NAME(Dest)) ||
                            pdf_name_eq(context, pdf_dict_get(context, pdf_dict_get(context, annotation, PDF_NAME(A)),
                                                               PDF_NAME(S)),
                                        PDF_NAME(GoTo));
        if (isGoTo && !(destination && leadsToCopiedPage(context, grafting, destination))) {
            remoteFile = fileOfTarget(context, grafting, destination);
            if (!remoteFile) return;
        }
    }
    pdf_obj* copy = copyObject(context, grafting, annotation);
    if (pdf_is_null(context, copy)) return;
    fz_try(context) {
        if (destination) {
            // Written out in place: the named table of the source does not come along.
            pdf_obj* target = pdf_resolve_indirect(context, copy);
            pdf_dict_del(context, target, PDF_NAME(A));
            pdf_dict_del(context, target, PDF_NAME(Dest));
            if (remoteFile)
                pdf_dict_put_drop(context, target, PDF_NAME(A), remoteAction(context, grafting, destination, remoteFile));
            else
                pdf_dict_put_drop(context, target, PDF_NAME(Dest), copyObject(context, grafting, destination));
        }
        pdf_array_push(context, annotations, copy);
        if (isFieldWidget && pdf_is_indirect(context, copy) && grafting->widgetCount < grafting->widgetCapacity)
            grafting->widgets[grafting->widgetCount++] = pdf_to_num(context, copy);
    }
    fz_always(context) { pdf_drop_obj(context, copy); }
    fz_catch(context) { fz_rethrow(context); }
}

// Keeps the parts of the field tree under `node` that still end in a widget (widgets left behind
// were copied as null); answers whether anything of it is left.
bool pruneField(fz_context* context, pdf_obj* node, int depth) {
    if (depth > 32 || !pdf_is_dict(context, node)) return false;
    pdf_obj* kids = pdf_dict_get(context, node, PDF_NAME(Kids));
    if (!pdf_is_array(context, kids)) return true;
    for (int index = pdf_array_len(context, kids) - 1; index >= 0; --index)
        if (!pruneField(context, pdf_array_get(context, kids, index), depth + 1)) pdf_array_delete(context, kids, index);
    return pdf_array_len(context, kids) > 0 || isWidget(context, node);
}

bool isNameTaken(fz_context* context, pdf_obj* fields, const char* name) {
    for (int index = 0; index < pdf_array_len(context, fields); ++index)
        if (strcmp(pdf_dict_get_text_string(context, pdf_array_get(context, fields, index), PDF_NAME(T)), name) == 0)
            return true;
    return false;
}

// Two documents' fields of one name would become one field with one value: the newcomer is
// renamed "name+1" (then +2…), as qpdf does.
void makeNameUnique(fz_context* context, pdf_obj* fields, pdf_obj* field) {
    const char* name = pdf_dict_get_text_string(context, field, PDF_NAME(T));
    if (!name[0] || !isNameTaken(context, fields, name)) return;
    char candidate[512];
    for (int number = 1; number < 100000; ++number) {
        fz_snprintf(candidate, sizeof candidate, "%s+%d", name, number);
        if (!isNameTaken(context, fields, candidate)) break;
    }
    pdf_dict_put_text_string(context, field, PDF_NAME(T), candidate);
}

// The resource category the operator `op` of a /DA string takes its name operand from.
pdf_obj* categoryOfOperator(const char* op) {
    if (strcmp(op, "Tf") == 0) return PDF_NAME(Font);
    if (strcmp(op, "cs") == 0 || strcmp(op, "CS") == 0) return PDF_NAME(ColorSpace);
    if (strcmp(op, "scn") == 0 || strcmp(op, "SCN") == 0) return PDF_NAME(Pattern);
    if (strcmp(op, "Do") == 0) return PDF_NAME(XObject);
    if (strcmp(op, "gs") == 0) return PDF_NAME(ExtGState);
    if (strcmp(op, "sh") == 0) return PDF_NAME(Shading);
    return nullptr;
}

bool isDelimiter(char character) { return strchr(" \t\r\n\f()<>[]{}/%", character) != nullptr || character == 0; }

// Rewrites the resource names of the /DA string of `holder` that `renames` (category → old name →
// new name) renamed; a /DA longer than any a form writes is left as it is.
void renameInDefaultAppearance(fz_context* context, pdf_obj* holder, pdf_obj* renames) {
    pdf_obj* appearance = pdf_dict_get(context, holder, PDF_NAME(DA));
    if (!pdf_is_string(context, appearance)) return;
    const char* text = pdf_to_str_buf(context, appearance);
    const size_t length = pdf_to_str_len(context, appearance);
    char written[2048];
    size_t used = 0;
    if (length >= 1024) return;
    for (size_t at = 0; at < length;) {
        if (text[at] != '/') {
            written[used++] = text[at++];
            continue;
        }
        size_t end = at + 1;
        while (end < length && !isDelimiter(text[end])) ++end;
        char name[256];
        fz_strlcpy(name, text + at + 1, std::min<size_t>(sizeof name, end - at));
        // The operator that takes the name: the first token after it that is neither a number
        // nor a name.
        char op[8] = "";
        for (size_t next = end; next < length;) {
            if (isDelimiter(text[next]) && text[next] != '/') {
                ++next;
                continue;
            }
            size_t stop = next + 1;
            while (stop < length && !isDelimiter(text[stop])) ++stop;
            const char first = text[next];
            if (first != '/' && first != '-' && first != '+' && first != '.' && (first < '0' || first > '9')) {
                fz_strlcpy(op, text + next, std::min<size_t>(sizeof op, stop - next + 1));
                break;
            }
            next = stop;
        }
        pdf_obj* category = categoryOfOperator(op);
        pdf_obj* renamed = category ? pdf_dict_gets(context, pdf_dict_get(context, renames, category), name) : nullptr;
        const char* shown = renamed ? pdf_to_name(context, renamed) : name;
        if (used + strlen(shown) + 1 >= sizeof written) return;
        written[used++] = '/';
        memcpy(written + used, shown, strlen(shown));
        used += strlen(shown);
        at = end;
    }
    pdf_dict_put_string(context, holder, PDF_NAME(DA), written, used);
}

// Enters the resources of the source's /DR in the destination's. A name another document's
// resource already takes is given to this document's as name_1 (then _2…), as qpdf names it, and
// entered in `renames`: the fields copied here are then sent to their own font, not to the
// earlier document's (whose subset may lack their letters).
void carryFormResources(fz_context* context, Grafting* grafting, pdf_obj* sourceResources, pdf_obj* form,
                        pdf_obj* renames) {
    pdf_obj* resources = pdf_dict_get(context, form, PDF_NAME(DR));
    if (!pdf_is_dict(context, resources)) resources = pdf_dict_put_dict(context, form, PDF_NAME(DR), 4);
    for (int index = 0; index < pdf_dict_len(context, sourceResources); ++index) {
        pdf_obj* key = pdf_dict_get_key(context, sourceResources, index);
        pdf_obj* category = pdf_dict_get_val(context, sourceResources, index);
        pdf_obj* target = pdf_dict_get(context, resources, key);
        if (!pdf_is_dict(context, category) || (target && !pdf_is_dict(context, target))) {
            if (!target) pdf_dict_put_drop(context, resources, key, copyObject(context, grafting, category));
            continue;
        }
        if (!target) target = pdf_dict_put_dict(context, resources, key, pdf_dict_len(context, category));
        for (int entry = 0; entry < pdf_dict_len(context, category); ++entry) {
            pdf_obj* name = pdf_dict_get_key(context, category, entry);
            pdf_obj* value = pdf_dict_get_val(context, category, entry);
            if (!pdf_dict_get(context, target, name)) {
                pdf_dict_put_drop(context, target, name, copyObject(context, grafting, value));
                continue;
            }
            // A new name neither document uses, so a name written twice stays the same.
            char candidate[300];
            for (int number = 1; number < 100000; ++number) {
                fz_snprintf(candidate, sizeof candidate, "%s_%d", pdf_to_name(context, name), number);
                if (!pdf_dict_gets(context, target, candidate) && !pdf_dict_gets(context, category, candidate)) break;
            }
            pdf_dict_puts_drop(context, target, candidate, copyObject(context, grafting, value));
            pdf_obj* renamed = pdf_dict_get(context, renames, key);
            if (!renamed) renamed = pdf_dict_put_dict(context, renames, key, 4);
            pdf_dict_put_drop(context, renamed, name, pdf_new_name(context, candidate));
        }
    }
}

// The nearest node of a copied widget's field tree that holds a /DA, or null when it takes the
// form's.
pdf_obj* ownDefaultAppearance(fz_context* context, pdf_obj* widget) {
    pdf_obj* node = widget;
    for (int depth = 0; pdf_is_dict(context, node) && depth < 32; ++depth) {
        if (pdf_dict_get(context, node, PDF_NAME(DA))) return node;
        node = pdf_dict_get(context, node, PDF_NAME(Parent));
    }
    return nullptr;
}

// The topmost field above a copied widget (the widget itself when it has no parent).
pdf_obj* topField(fz_context* context, pdf_obj* widget) {
    pdf_obj* top = widget;
    for (int depth = 0; depth < 32; ++depth) {
        pdf_obj* parent = pdf_dict_get(context, top, PDF_NAME(Parent));
        if (!pdf_is_dict(context, parent) || !pdf_is_indirect(context, parent)) break;
        top = parent;
    }
    return top;
}

// Enters the resources `renames` renamed under their new names too in the /DR a copied field
// carries of its own (office suites give every widget one), which some readers look in first.
void renameInOwnResources(fz_context* context, pdf_obj* widget, pdf_obj* renames) {
    pdf_obj* resources = pdf_dict_get_inheritable(context, widget, PDF_NAME(DR));
    if (!pdf_is_dict(context, resources)) return;
    for (int index = 0; index < pdf_dict_len(context, renames); ++index) {
        pdf_obj* own = pdf_dict_get(context, resources, pdf_dict_get_key(context, renames, index));
        pdf_obj* renamed = pdf_dict_get_val(context, renames, index);
        if (!pdf_is_dict(context, own)) continue;
        for (int entry = 0; entry < pdf_dict_len(context, renamed); ++entry) {
            pdf_obj* value = pdf_dict_get(context, own, pdf_dict_get_key(context, renamed, entry));
            pdf_obj* newName = pdf_dict_get_val(context, renamed, entry);
            if (value && !pdf_dict_get(context, own, newName)) pdf_dict_put(context, own, newName, value);
        }
    }
}

// Points the /DA of each copied field at this document's resources under the names they have
// now. A field that took the source form's /DA, for which an earlier document's now stands,
// gets the source's own on its topmost field.
void renameFieldResources(fz_context* context, Grafting* grafting, pdf_obj* sourceForm, pdf_obj* form,
                          pdf_obj* renames, pdf_obj* widgets) {
    pdf_obj* sourceDefaults = pdf_new_dict(context, grafting->destination, 1);
    fz_try(context) {
        pdf_obj* defaults = pdf_dict_get(context, sourceForm, PDF_NAME(DA));
        if (defaults) pdf_dict_put_drop(context, sourceDefaults, PDF_NAME(DA), copyObject(context, grafting, defaults));
        renameInDefaultAppearance(context, sourceDefaults, renames);
        pdf_obj* ownDefaults = pdf_dict_get(context, sourceDefaults, PDF_NAME(DA));
        const bool formDefaultsDiffer =
            ownDefaults && pdf_objcmp(context, ownDefaults, pdf_dict_get(context, form, PDF_NAME(DA))) != 0;
        for (int index = 0; index < pdf_array_len(context, widgets); ++index) {
            pdf_obj* widget = pdf_array_get(context, widgets, index);
            if (pdf_obj* holder = ownDefaultAppearance(context, widget)) renameInDefaultAppearance(context, holder, renames);
            else if (formDefaultsDiffer) pdf_dict_put(context, topField(context, widget), PDF_NAME(DA), ownDefaults);
            renameInOwnResources(context, widget, renames);
        }
    }
    fz_always(context) { pdf_drop_obj(context, sourceDefaults); }
    fz_catch(context) { fz_rethrow(context); }
}

// The form's resources and defaults that the copied fields draw with: the fonts named by their
// /DA, the default appearance and alignment, and whether a reader must draw appearances anew.
void carryFormSettings(fz_context* context, Grafting* grafting, pdf_obj* sourceForm, pdf_obj* form,
                       pdf_obj* widgets) {
    const bool takesDefaults = !pdf_dict_get(context, form, PDF_NAME(DA));
    static pdf_obj* const plainKeys[] = {PDF_NAME(DA), PDF_NAME(Q), PDF_NAME(SigFlags)};
    for (pdf_obj* key : plainKeys) {
        pdf_obj* value = pdf_dict_get(context, sourceForm, key);
        if (value && !pdf_dict_get(context, form, key))
            pdf_dict_put_drop(context, form, key, copyObject(context, grafting, value));
    }
    if (pdf_to_bool(context, pdf_dict_gets(context, sourceForm, "NeedAppearances")))
        pdf_dict_puts(context, form, "NeedAppearances", PDF_TRUE);
    pdf_obj* sourceResources = pdf_dict_get(context, sourceForm, PDF_NAME(DR));
    if (!pdf_is_dict(context, sourceResources)) return;
    pdf_obj* renames = pdf_new_dict(context, grafting->destination, 4);
    fz_try(context) {
        carryFormResources(context, grafting, sourceResources, form, renames);
        if (takesDefaults) renameInDefaultAppearance(context, form, renames);
        renameFieldResources(context, grafting, sourceForm, form, renames, widgets);
    }
    fz_always(context) { pdf_drop_obj(context, renames); }
    fz_catch(context) { fz_rethrow(context); }
}

// Enters the fields of the copied widgets into the destination's form, each under its topmost
// field, pruned to the widgets that came along.
void carryForm(fz_context* context, Grafting* grafting) {
    if (grafting->widgetCount == 0) return;
    pdf_obj* sourceForm = pdf_dict_getp(context, pdf_trailer(context, grafting->source), "Root/AcroForm");
    pdf_obj* catalog = pdf_dict_get(context, pdf_trailer(context, grafting->destination), PDF_NAME(Root));
    pdf_obj* form = pdf_dict_get(context, catalog, PDF_NAME(AcroForm));
    if (!pdf_is_dict(context, form)) {
        form = pdf_add_new_dict(context, grafting->destination, 4);
        pdf_dict_put_drop(context, catalog, PDF_NAME(AcroForm), form);
    }
    pdf_obj* fields = pdf_dict_get(context, form, PDF_NAME(Fields));
    if (!pdf_is_array(context, fields)) fields = pdf_dict_put_array(context, form, PDF_NAME(Fields), 8);
    pdf_obj* widgets = pdf_new_array(context, grafting->destination, grafting->widgetCount);
    fz_try(context) {
        for (int index = 0; index < grafting->widgetCount; ++index)
            pdf_array_push_drop(context, widgets, pdf_new_indirect(context, grafting->destination, grafting->widgets[index], 0));
        for (int index = 0; index < pdf_array_len(context, widgets); ++index) {
            pdf_obj* top = topField(context, pdf_array_get(context, widgets, index));
            bool isListed = false;
            for (int field = 0; field < pdf_array_len(context, fields) && !isListed; ++field)
                isListed = pdf_to_num(context, pdf_array_get(context, fields, field)) == pdf_to_num(context, top);
            if (!isListed && pruneField(context, top, 0)) {
                makeNameUnique(context, fields, top);
                pdf_array_push(context, fields, top);
            }
        }
        if (pdf_is_dict(context, sourceForm)) carryFormSettings(context, grafting, sourceForm, form, widgets);
    }
    fz_always(context) { pdf_drop_obj(context, widgets); }
    fz_catch(context) { fz_rethrow(context); }
}

int annotationCount(fz_context* context, pdf_document* source, const PageCopy* pages, int pageCount) {
    int count = 0;
    for (int index = 0; index < pageCount; ++index) {
        pdf_obj* page = pdf_lookup_page_obj(context, source, pages[index].sourceIndex);
        count += pdf_array_len(context, pdf_dict_get(context, page, PDF_NAME(Annots)));
    }
    return count;
}

void copyAll(fz_context* context, Grafting* grafting, const PageCopy* pages, int pageCount) {
    for (int index = 0; index < pageCount; ++index) {
        pdf_obj* sourcePage = pdf_lookup_page_obj(context, grafting->source, pages[index].sourceIndex);
        pdf_obj* copyPage = pdf_lookup_page_obj(context, grafting->destination, pages[index].destinationIndex);
        const int sourceNumber = pdf_obj_parent_num(context, sourcePage);
        if (sourceNumber > 0 && sourceNumber < grafting->length)
            grafting->copied[sourceNumber] = pdf_obj_parent_num(context, copyPage);
        pdf_obj* sourceAnnotations = pdf_dict_get(context, sourcePage, PDF_NAME(Annots));
        for (int item = 0; item < pdf_array_len(context, sourceAnnotations); ++item) {
            const int number = pdf_to_num(context, pdf_array_get(context, sourceAnnotations, item));
            if (number > 0 && number < grafting->length) grafting->isOnCopiedPage[number] = 1;
        }
    }
    for (int index = 0; index < pageCount; ++index) {
        pdf_obj* sourcePage = pdf_lookup_page_obj(context, grafting->source, pages[index].sourceIndex);
        pdf_obj* sourceAnnotations = pdf_dict_get(context, sourcePage, PDF_NAME(Annots));
        const int count = pdf_array_len(context, sourceAnnotations);
        if (count == 0) continue;
        pdf_obj* copyPage = pdf_lookup_page_obj(context, grafting->destination, pages[index].destinationIndex);
        pdf_obj* annotations = pdf_dict_put_array(context, copyPage, PDF_NAME(Annots), count);
        for (int item = 0; item < count; ++item)
            copyAnnotation(context, grafting, pdf_array_get(context, sourceAnnotations, item), annotations);
        if (pdf_array_len(context, annotations) == 0) pdf_dict_del(context, copyPage, PDF_NAME(Annots));
    }
    carryForm(context, grafting);
}

}  // namespace

void copyAnnotations(fz_context* context, pdf_document* destination, pdf_document* source,
                     const std::vector<PageCopy>& pages, const std::vector<std::string>* pageFiles) {
    const PageCopy* list = pages.data();
    const int count = static_cast<int>(pages.size());
    // Most pages carry none: then nothing is mapped or copied.
    int annotations = 0;
    int length = 0;
    bool hasForm = false;
    guarded(context, [&] {
        annotations = annotationCount(context, source, list, count);
        length = pdf_xref_len(context, source);
        hasForm = pdf_is_dict(context, pdf_dict_getp(context, pdf_trailer(context, source), "Root/AcroForm"));
    });
    if (annotations == 0) return;
    std::vector<int> copied(static_cast<std::size_t>(std::max(length, 1)), 0);
    std::vector<char> isOnCopiedPage(copied.size(), 0);
    std::vector<int> widgets(static_cast<std::size_t>(annotations), 0);
    std::vector<const char*> files;
    if (pageFiles)
        for (const std::string& file : *pageFiles) files.push_back(file.c_str());
    Grafting grafting{source,
                      destination,
                      copied.data(),
                      length,
                      pageFiles ? files.data() : nullptr,
                      static_cast<int>(files.size()),
                      isOnCopiedPage.data(),
                      hasForm,
                      widgets.data(),
                      0,
                      annotations};
    runWithStack(stackForObjects(static_cast<std::size_t>(length)),
                 [&] { guarded(context, [&] { copyAll(context, &grafting, list, count); }); });
}

}  // namespace quarrix::pdf::detail
