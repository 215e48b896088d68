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
};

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
    if (pdf_name_eq(context, subtype, PDF_NAME(Widget))) return;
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
    }
    fz_always(context) { pdf_drop_obj(context, copy); }
    fz_catch(context) { fz_rethrow(context); }
}

bool hasAnnotations(fz_context* context, pdf_document* source, const PageCopy* pages, int pageCount) {
    for (int index = 0; index < pageCount; ++index) {
        pdf_obj* page = pdf_lookup_page_obj(context, source, pages[index].sourceIndex);
        if (pdf_array_len(context, pdf_dict_get(context, page, PDF_NAME(Annots))) > 0) return true;
    }
    return false;
}

void copyAll(fz_context* context, Grafting* grafting, const PageCopy* pages, int pageCount) {
    for (int index = 0; index < pageCount; ++index) {
        pdf_obj* sourcePage = pdf_lookup_page_obj(context, grafting->source, pages[index].sourceIndex);
        pdf_obj* copyPage = pdf_lookup_page_obj(context, grafting->destination, pages[index].destinationIndex);
        const int sourceNumber = pdf_obj_parent_num(context, sourcePage);
        if (sourceNumber > 0 && sourceNumber < grafting->length)
            grafting->copied[sourceNumber] = pdf_obj_parent_num(context, copyPage);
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
}

}  // namespace

void copyAnnotations(fz_context* context, pdf_document* destination, pdf_document* source,
                     const std::vector<PageCopy>& pages, const std::vector<std::string>* pageFiles) {
    const PageCopy* list = pages.data();
    const int count = static_cast<int>(pages.size());
    // Most pages carry none: then nothing is mapped or copied.
    bool isNeeded = false;
    int length = 0;
    guarded(context, [&] {
        isNeeded = hasAnnotations(context, source, list, count);
        length = pdf_xref_len(context, source);
    });
    if (!isNeeded) return;
    std::vector<int> copied(static_cast<std::size_t>(std::max(length, 1)), 0);
    std::vector<const char*> files;
    if (pageFiles)
        for (const std::string& file : *pageFiles) files.push_back(file.c_str());
    Grafting grafting{source, destination, copied.data(), length, pageFiles ? files.data() : nullptr,
                      static_cast<int>(files.size())};
    runWithStack(stackForObjects(static_cast<std::size_t>(length)),
                 [&] { guarded(context, [&] { copyAll(context, &grafting, list, count); }); });
}

}  // namespace quarrix::pdf::detail
