#include "platform/pdf/private/page_assembly.h"

#include "platform/pdf/pdf_failure.h"

// qpdf 11 asks its users to choose how its old smart pointer behaves; we use none of it.
#define POINTERHOLDER_TRANSITION 4

#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace quarrix::pdf::detail {

namespace {

struct Input {
    std::unique_ptr<QPDF> document;
    std::unique_ptr<QPDFAcroFormDocumentHelper> form;
    std::vector<QPDFObjectHandle> pages;
    bool hasForm = false;
};

// The explicit destination a named one stands for in `input`, or null.
QPDFObjectHandle namedDestination(Input& input, QPDFObjectHandle name) {
    const std::string key = name.isName() ? name.getName().substr(1) : name.getUTF8Value();
    QPDFObjectHandle root = input.document->getRoot();
    QPDFObjectHandle found;
    QPDFObjectHandle tree = root.getKey("/Names").getKey("/Dests");
    if (tree.isDictionary()) QPDFNameTreeObjectHelper(tree, *input.document).findObject(key, found);
    if (found.isNull() && root.getKey("/Dests").isDictionary()) found = root.getKey("/Dests").getKey("/" + key);
    if (found.isDictionary()) found = found.getKey("/D");
    return found.isArray() ? found : QPDFObjectHandle::newNull();
}

// Links of a page that name their destination point at it directly instead, so they still
// work in a copy that does not carry the source's table of names (any source but the first).
void resolveNamedLinks(Input& input, QPDFObjectHandle annotations) {
    for (QPDFObjectHandle link : annotations.getArrayAsVector()) {
        if (!link.isDictionary() || !link.getKey("/Subtype").isNameAndEquals("/Link")) continue;
        QPDFObjectHandle holder = link;
        if (!link.hasKey("/Dest") && link.getKey("/A").isDictionary() &&
            link.getKey("/A").getKey("/S").isNameAndEquals("/GoTo"))
            holder = link.getKey("/A");
        const char* key = holder.hasKey("/Dest") ? "/Dest" : "/D";
        QPDFObjectHandle destination = holder.getKey(key);
        if (!destination.isName() && !destination.isString()) continue;
        QPDFObjectHandle explicitOne = namedDestination(input, destination);
        if (!explicitOne.isNull()) holder.replaceKey(key, explicitOne);
    }
}

// Keeps only the parts of the field tree under `node` that end in a widget of `widgets`;
// answers whether anything of it is left.
bool pruneField(QPDFObjectHandle node, const std::set<QPDFObjGen>& widgets, int depth) {
    if (depth > 32 || !node.isDictionary()) return false;
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray()) return widgets.count(node.getObjGen()) > 0;
    std::vector<QPDFObjectHandle> kept;
    for (QPDFObjectHandle kid : kids.getArrayAsVector())
        if (pruneField(kid, widgets, depth + 1)) kept.push_back(kid);
    kids = QPDFObjectHandle::newArray(kept);
    node.replaceKey("/Kids", kids);
    return !kept.empty();
}

// Drops the fields that lost every widget with the pages left out.
void pruneForm(QPDF& output) {
    QPDFObjectHandle form = output.getRoot().getKey("/AcroForm");
    if (!form.isDictionary()) return;
    std::set<QPDFObjGen> widgets;
    for (QPDFObjectHandle page : output.getAllPages()) {
        QPDFObjectHandle annotations = page.getKey("/Annots");
        if (!annotations.isArray()) continue;
        for (QPDFObjectHandle annotation : annotations.getArrayAsVector())
            if (annotation.isIndirect()) widgets.insert(annotation.getObjGen());
    }
    QPDFObjectHandle fields = form.getKey("/Fields");
    std::vector<QPDFObjectHandle> kept;
    if (fields.isArray())
        for (QPDFObjectHandle field : fields.getArrayAsVector())
            if (pruneField(field, widgets, 0)) kept.push_back(field);
    if (kept.empty()) {
        output.getRoot().removeKey("/AcroForm");
        return;
    }
    form.replaceKey("/Fields", QPDFObjectHandle::newArray(kept));
}

// `value` of `input`, copied into `output` (qpdf copies only indirect objects).
QPDFObjectHandle copiedFrom(const Input& input, QPDF& output, QPDFObjectHandle value) {
    if (!value.isIndirect()) value = input.document->makeIndirectObject(value);
    return output.copyForeignObject(value);
}

// The bookmarks of the first source (the opened document) with the named destinations they may
// use; those that lead to pages left out lead nowhere.
void carryBookmarks(const Input& input, QPDF& output) {
    QPDFObjectHandle root = input.document->getRoot();
    QPDFObjectHandle target = output.getRoot();
    const auto carry = [&](QPDFObjectHandle value) { return copiedFrom(input, output, value); };
    for (const char* key : {"/Outlines", "/Dests"})
        if (root.getKey(key).isDictionary()) target.replaceKey(key, carry(root.getKey(key)));
    QPDFObjectHandle destinations = root.getKey("/Names").getKey("/Dests");
    if (destinations.isDictionary()) {
        QPDFObjectHandle names = QPDFObjectHandle::newDictionary();
        names.replaceKey("/Dests", carry(destinations));
        target.replaceKey("/Names", names);
    }
}

// What describes the document rather than its pages, from the opened document: its information
// dictionary and XMP metadata, language, viewer preferences and how a reader opens it.
void carryDocumentData(const Input& input, QPDF& output) {
    QPDFObjectHandle root = input.document->getRoot();
    QPDFObjectHandle target = output.getRoot();
    const auto carry = [&](QPDFObjectHandle value) { return copiedFrom(input, output, value); };
    QPDFObjectHandle information = input.document->getTrailer().getKey("/Info");
    if (information.isDictionary()) output.getTrailer().replaceKey("/Info", carry(information));
    if (root.getKey("/Metadata").isStream()) target.replaceKey("/Metadata", carry(root.getKey("/Metadata")));
    if (root.getKey("/ViewerPreferences").isDictionary())
        target.replaceKey("/ViewerPreferences", carry(root.getKey("/ViewerPreferences")));
    if (root.getKey("/Lang").isString()) target.replaceKey("/Lang", QPDFObjectHandle::newUnicodeString(root.getKey("/Lang").getUTF8Value()));
    for (const char* key : {"/PageMode", "/PageLayout"})
        if (root.getKey(key).isName()) target.replaceKey(key, QPDFObjectHandle::newName(root.getKey(key).getName()));
}

// The page labels the copied pages had, renumbered for their new places: a page keeps its label
// ("iv", "A-3"), and pages from a document without labels count on in plain numbers.
void carryPageLabels(std::vector<Input>& inputs, const std::vector<AssemblyPage>& pages, QPDF& output) {
    std::vector<std::unique_ptr<QPDFPageLabelDocumentHelper>> labels;
    bool any = false;
    for (Input& input : inputs) {
        labels.push_back(std::make_unique<QPDFPageLabelDocumentHelper>(*input.document));
        any = any || labels.back()->hasPageLabels();
    }
    if (!any) return;
    std::vector<QPDFObjectHandle> numbers;
    for (size_t i = 0; i < pages.size(); ++i) {
        const auto index = static_cast<long long>(i);
        QPDFPageLabelDocumentHelper& helper = *labels[pages[i].source];
        if (helper.hasPageLabels()) {
            helper.getLabelsForPageRange(pages[i].index, pages[i].index, index, numbers);
            continue;
        }
        QPDFObjectHandle label = QPDFObjectHandle::newDictionary();
        label.replaceKey("/S", QPDFObjectHandle::newName("/D"));
        label.replaceKey("/St", QPDFObjectHandle::newInteger(index + 1));
        // A plain number that merely continues the range before it needs no entry of its own.
        const size_t size = numbers.size();
        if (size >= 2) {
            QPDFObjectHandle last = numbers[size - 1];
            const long long lastStart = numbers[size - 2].getIntValueAsInt();
            if (last.getKey("/S").isNameAndEquals("/D") && !last.hasKey("/P") && last.getKey("/St").isInteger() &&
                last.getKey("/St").getIntValue() + (index - lastStart) == index + 1)
                continue;
        }
        numbers.push_back(QPDFObjectHandle::newInteger(index));
        numbers.push_back(label);
    }
    // Labels may hold strings and names only; copying them over is a deep copy of direct objects.
    std::vector<QPDFObjectHandle> copied;
    for (QPDFObjectHandle entry : numbers) copied.push_back(entry.isDictionary() ? QPDFObjectHandle::parse(entry.unparseResolved()) : entry);
    QPDFObjectHandle tree = QPDFObjectHandle::newDictionary();
    tree.replaceKey("/Nums", QPDFObjectHandle::newArray(copied));
    output.getRoot().replaceKey("/PageLabels", output.makeIndirectObject(tree));
}

std::string assemble(const std::vector<AssemblySource>& sources, const std::vector<AssemblyPage>& pages,
                     bool keepsBookmarks) {
    std::vector<Input> inputs(sources.size());
    for (size_t s = 0; s < sources.size(); ++s) {
        Input& input = inputs[s];
        input.document = std::make_unique<QPDF>();
        input.document->setSuppressWarnings(true);
        try {
            input.document->processMemoryFile("source", reinterpret_cast<const char*>(sources[s].data), sources[s].size);
            input.pages = input.document->getAllPages();
        } catch (const std::exception& error) {
            throw PdfFailure(PdfFailure::Kind::Damaged, error.what());
        }
        input.form = std::make_unique<QPDFAcroFormDocumentHelper>(*input.document);
        input.hasForm = input.form->hasAcroForm();
    }

    QPDF output;
    output.emptyPDF();
    output.setSuppressWarnings(true);
    QPDFPageDocumentHelper outputPages(output);
    QPDFAcroFormDocumentHelper outputForm(output);

    // Every page goes in before any annotation is copied, so that links and other references
    // between the copied pages find their copies; references to pages left out become null.
    std::vector<QPDFObjectHandle> copies;
    std::set<std::pair<size_t, int>> seen;
    for (const AssemblyPage& page : pages) {
        Input& input = inputs.at(page.source);
        QPDFObjectHandle foreign = input.pages.at(static_cast<size_t>(page.index));
        QPDFObjectHandle annotations = foreign.getKey("/Annots");
        foreign.removeKey("/Annots");
        if (seen.insert({page.source, page.index}).second) {
            outputPages.addPage(QPDFPageObjectHelper(foreign), false);
        } else {
            // The same page twice: the second is a page object of its own.
            outputPages.addPage(QPDFPageObjectHelper(output.copyForeignObject(foreign)).shallowCopyPage(), false);
        }
        if (!annotations.isNull()) foreign.replaceKey("/Annots", annotations);
        QPDFObjectHandle copy = output.getAllPages().back();
        copy.replaceKey("/Rotate", QPDFObjectHandle::newInteger(page.rotation));
        copies.push_back(copy);
    }
    bool needsAppearances = false;
    for (size_t i = 0; i < pages.size(); ++i) {
        Input& input = inputs[pages[i].source];
        QPDFObjectHandle foreign = input.pages.at(static_cast<size_t>(pages[i].index));
        if (!foreign.getKey("/Annots").isArray()) continue;
        resolveNamedLinks(input, foreign.getKey("/Annots"));
        if (input.hasForm) {
            outputForm.fixCopiedAnnotations(copies[i], foreign, *input.form);
            needsAppearances = needsAppearances || input.form->getNeedAppearances();
        } else {
            // A page's own array often is not an indirect object.
            copies[i].replaceKey("/Annots", copiedFrom(input, output, foreign.getKey("/Annots")));
        }
    }
    pruneForm(output);
    if (!inputs.empty()) carryDocumentData(inputs.front(), output);
    carryPageLabels(inputs, pages, output);
    if (keepsBookmarks && !inputs.empty()) carryBookmarks(inputs.front(), output);
    if (needsAppearances && output.getRoot().getKey("/AcroForm").isDictionary())
        output.getRoot().getKey("/AcroForm").replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));

    std::string bytes;
    Pl_String sink("assembled pages", nullptr, bytes);
    QPDFWriter writer(output);
    writer.setOutputPipeline(&sink);
    writer.setCompressStreams(false);  // MuPDF compresses the final copy
    writer.setObjectStreamMode(qpdf_o_disable);
    writer.write();
    return bytes;
}

}  // namespace

std::string assemblePages(const std::vector<AssemblySource>& sources, const std::vector<AssemblyPage>& pages,
                          bool keepsBookmarks) {
    try {
        return assemble(sources, pages, keepsBookmarks);
    } catch (const PdfFailure&) {
        throw;
    } catch (const std::exception& error) {
        throw PdfFailure(PdfFailure::Kind::Failed, error.what());
    }
}

}  // namespace quarrix::pdf::detail
