#include "platform/pdf/private/document_repair.h"

#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quarrix::pdf::detail {

namespace {

// A page object may stand in the tree more than once, but a file that lists one page thousands
// of times is built to make every tool write, render or copy it without end.
constexpr int maximumListingsOfOnePage = 4000;

bool isPageTreeNode(fz_context* context, pdf_obj* node) {
    pdf_obj* type = pdf_dict_get(context, node, PDF_NAME(Type));
    return pdf_name_eq(context, type, PDF_NAME(Pages)) ||
           (!type && pdf_is_array(context, pdf_dict_get(context, node, PDF_NAME(Kids))));
}

// A dictionary of the standard security handler: what /Encrypt names in an encrypted file.
bool isEncryptionDictionary(fz_context* context, pdf_obj* object) {
    return pdf_is_dict(context, object) && pdf_is_name(context, pdf_dict_get(context, object, PDF_NAME(Filter))) &&
           pdf_is_string(context, pdf_dict_get(context, object, PDF_NAME(O))) &&
           pdf_is_string(context, pdf_dict_get(context, object, PDF_NAME(U)));
}

// An encryption dictionary among the document's objects while its trailer names none: the
// trailer that named it was lost, and with it the key to every stream.
bool hasLostItsEncryption(fz_context* context, pdf_document* document) {
    int count = 0;
    bool isNamed = false;
    guarded(context, [&] {
        count = pdf_xref_len(context, document);
        isNamed = pdf_dict_get(context, pdf_trailer(context, document), PDF_NAME(Encrypt)) != nullptr;
    });
    if (isNamed) return false;
    for (int number = 1; number < count; ++number) {
        bool isFound = false;
        try {
            guarded(context, [&] {
                pdf_obj* object = pdf_load_object(context, document, number);
                isFound = isEncryptionDictionary(context, object);
                pdf_drop_obj(context, object);
            });
        } catch (const PdfFailure& failure) {
            // An object repair could not parse is no encryption dictionary.
            if (failure.kind() == PdfFailure::Kind::TooLarge) throw;
        }
        if (isFound) return true;
    }
    return false;
}

// Reads one part of a page's contents through its filters to the end. MuPDF turns a filter's
// error into an early end of the data with a warning; the stream's error flag is what tells them
// apart. A reference that leads to no stream (an object the repair never found) is contents
// lost; no reference at all is a blank page.
bool decodes(fz_context* context, pdf_obj* stream) {
    bool isDecoded = true;
    guarded(context, [&] {
        if (!pdf_is_stream(context, stream)) {
            isDecoded = !pdf_is_indirect(context, stream);
            return;
        }
        fz_stream* data = pdf_open_stream(context, stream);
        fz_try(context) {
            unsigned char scratch[16384];
            while (fz_read(context, data, scratch, sizeof scratch) > 0) {
            }
            isDecoded = data->error == 0;
        }
        fz_always(context) { fz_drop_stream(context, data); }
        fz_catch(context) { fz_rethrow(context); }
    });
    return isDecoded;
}

bool pageContentsDecode(fz_context* context, pdf_document* document, int index) {
    pdf_obj* contents = nullptr;
    bool isArray = false;
    int parts = 0;
    guarded(context, [&] {
        contents = pdf_dict_get(context, pdf_lookup_page_obj(context, document, index), PDF_NAME(Contents));
        isArray = pdf_is_array(context, contents);
        parts = isArray ? pdf_array_len(context, contents) : 0;
    });
    if (!isArray) return decodes(context, contents);
    for (int part = 0; part < parts; ++part) {
        pdf_obj* stream = nullptr;
        guarded(context, [&] { stream = pdf_array_get(context, contents, part); });
        if (!decodes(context, stream)) return false;
    }
    return true;
}

}  // namespace

void checkRepair(fz_context* context, pdf_document* document) {
    int wasRepaired = 0;
    int pages = 0;
    guarded(context, [&] {
        wasRepaired = pdf_was_repaired(context, document);
        if (wasRepaired) pages = pdf_count_pages(context, document);
    });
    if (!wasRepaired) return;
    if (hasLostItsEncryption(context, document))
        throw PdfFailure(PdfFailure::Kind::Damaged, "the repaired file lost its encryption");
    // A map of the pages for the walk: looking each one up from the root is slow in wide trees.
    guarded(context, [&] { pdf_load_page_tree(context, document); });
    struct PageMap {
        fz_context* context;
        pdf_document* document;
        ~PageMap() { pdf_drop_page_tree(context, document); }
    } const pageMap{context, document};
    for (int index = 0; index < pages; ++index) {
        if (!pageContentsDecode(context, document, index))
            throw PdfFailure(PdfFailure::Kind::Damaged, "a page's contents do not decode");
    }
}

// A stream whose /Length refers to an object that is no number (its own dictionary, say) makes
// MuPDF's writer put that object inside the dictionary it came from and then recurse through it
// without end; a negative length makes it ask for an impossible buffer. Read without a length,
// the data runs to its "endstream", so the true length is known: it is written instead, in every
// such stream, before anything is saved.
void settleStreamLengths(fz_context* context, pdf_document* document) {
    int count = 0;
    guarded(context, [&] { count = pdf_xref_len(context, document); });
    for (int number = 1; number < count; ++number) {
        try {
            guarded(context, [&] {
                if (!pdf_obj_num_is_stream(context, document, number)) return;
                pdf_obj* stream = pdf_load_object(context, document, number);
                fz_buffer* data = nullptr;
                fz_var(data);
                fz_try(context) {
                    pdf_obj* length = pdf_dict_get(context, stream, PDF_NAME(Length));
                    pdf_obj* value = pdf_resolve_indirect(context, length);
                    if (!pdf_is_number(context, value) || pdf_to_int64(context, value) < 0) {
                        // Read with no length at all, the data runs to its "endstream".
                        pdf_dict_put_int(context, stream, PDF_NAME(Length), 0);
                        data = pdf_load_raw_stream_number(context, document, number);
                        const size_t size = fz_buffer_storage(context, data, nullptr);
                        pdf_dict_put_int(context, stream, PDF_NAME(Length), static_cast<int64_t>(size));
                    }
                }
                fz_always(context) {
                    fz_drop_buffer(context, data);
                    pdf_drop_obj(context, stream);
                }
                fz_catch(context) { fz_rethrow(context); }
            });
        } catch (const PdfFailure& failure) {
            // An object that cannot be loaded is the writer's to skip or refuse.
            if (failure.kind() == PdfFailure::Kind::TooLarge) throw;
        }
    }
}

// The page tree's /Count entries are only claims (a damaged file may say two billion over one
// page), and MuPDF trusts them to count and to find pages. So the tree is walked the way MuPDF's
// lookup walks it (every kid that is not a tree node is a page) and each node's /Count set to
// the pages really under it. The walk keeps its own stack, so no nesting can exhaust the
// thread's; a node met twice is a loop that no lookup would survive, a kid that is no
// dictionary a page that cannot load, and one page listed thousands of times a trap: all make
// the file Damaged. Returns the pages.
std::int64_t settlePageTree(fz_context* context, pdf_document* document) {
    struct Step {
        pdf_obj* node;
        int next = 0;
        std::int64_t pages = 0;
    };
    std::vector<Step> path;
    std::unordered_set<int> seen;
    std::unordered_map<int, int> listings;  // page object number → times listed
    pdf_obj* root = nullptr;
    int rootNumber = 0;
    guarded(context, [&] {
        root = pdf_dict_getp(context, pdf_trailer(context, document), "Root/Pages");
        rootNumber = pdf_is_indirect(context, root) ? pdf_to_num(context, root) : 0;
        if (!pdf_is_dict(context, root)) root = nullptr;
    });
    if (!root) return 0;
    path.push_back({root});
    if (rootNumber) seen.insert(rootNumber);
    std::int64_t total = 0;
    while (!path.empty()) {
        pdf_obj* kid = nullptr;
        bool isNode = false;
        bool isDictionary = false;
        int number = 0;
        Step& step = path.back();
        guarded(context, [&] {
            pdf_obj* kids = pdf_dict_get(context, step.node, PDF_NAME(Kids));
            if (step.next >= pdf_array_len(context, kids)) return;
            kid = pdf_array_get(context, kids, step.next);
            isDictionary = pdf_is_dict(context, kid);
            isNode = isPageTreeNode(context, kid);
            number = pdf_is_indirect(context, kid) ? pdf_to_num(context, kid) : 0;
        });
        if (!kid) {
            const Step done = step;
            path.pop_back();
            if (done.pages > std::numeric_limits<int>::max())
                throw PdfFailure(PdfFailure::Kind::TooLarge, "too many pages");
            guarded(context, [&] {
                if (pdf_dict_get_int(context, done.node, PDF_NAME(Count)) != done.pages)
                    pdf_dict_put_int(context, done.node, PDF_NAME(Count), done.pages);
            });
            if (path.empty())
                total = done.pages;
            else
                path.back().pages += done.pages;
            continue;
        }
        ++step.next;
        // A kid that is no dictionary (a missing or unparsable object) is a page that cannot load.
        if (!isDictionary) throw PdfFailure(PdfFailure::Kind::Damaged, "a page of the tree is missing");
        if (!isNode) {
            if (number != 0 && ++listings[number] > maximumListingsOfOnePage)
                throw PdfFailure(PdfFailure::Kind::Damaged, "one page is listed too many times");
            ++step.pages;
            continue;
        }
        // Only references can close a loop; a node listed twice is as broken as one.
        if (number != 0 && !seen.insert(number).second)
            throw PdfFailure(PdfFailure::Kind::Damaged, "the page tree loops");
        path.push_back({kid});
    }
    return total;
}

}  // namespace quarrix::pdf::detail
