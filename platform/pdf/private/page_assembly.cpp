#include "platform/pdf/private/page_assembly.h"

#include "platform/pdf/pdf_failure.h"

// qpdf 11 asks its users to choose how its old smart pointer behaves; we use none of it.
#define POINTERHOLDER_TRANSITION 4

#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFNumberTreeObjectHelper.hh>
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

// The bookmarks of the first source (the opened document); those that lead to pages left out
// lead nowhere.
void carryBookmarks(const Input& input, QPDF& output) {
    QPDFObjectHandle outline = input.document->getRoot().getKey("/Outlines");
    if (outline.isDictionary()) output.getRoot().replaceKey("/Outlines", copiedFrom(input, output, outline));
}

// `value` of the first source as the copy's catalog holds it: an indirect object stays one, a
// direct one stays direct (with its own references copied), as readers expect of /Lang or /Version.
QPDFObjectHandle carriedEntry(const Input& input, QPDF& output, QPDFObjectHandle value) {
    if (value.isIndirect()) return output.copyForeignObject(value);
    if (value.isScalar()) return QPDFObjectHandle::parse(value.unparse());
    return copiedFrom(input, output, value).shallowCopy();
}

// An action or destination that leads to a page left out (its page reference became null).
bool leadsNowhere(QPDFObjectHandle action) {
    if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo")) action = action.getKey("/D");
    return action.isArray() && (action.getArrayNItems() == 0 || action.getArrayItem(0).isNull());
}

// Named destinations of a name tree node that lead to pages left out go.
void dropDeadNames(QPDFObjectHandle node, int depth) {
    if (depth > 32 || !node.isDictionary()) return;
    QPDFObjectHandle names = node.getKey("/Names");
    if (names.isArray()) {
        std::vector<QPDFObjectHandle> kept;
        const std::vector<QPDFObjectHandle> pairs = names.getArrayAsVector();
        for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
            QPDFObjectHandle value = pairs[i + 1];
            if (leadsNowhere(value.isDictionary() ? value.getKey("/D") : value)) continue;
            kept.push_back(pairs[i]);
            kept.push_back(value);
        }
        if (kept.size() + 1 < pairs.size()) node.replaceKey("/Names", QPDFObjectHandle::newArray(kept));
    }
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (kids.isArray())
        for (QPDFObjectHandle kid : kids.getArrayAsVector()) dropDeadNames(kid, depth + 1);
}

// What led to pages left out leads nowhere now: such links of the copied pages and such named
// destinations go, and such bookmarks stay as titles that lead nowhere.
void dropWaysToPagesLeftOut(QPDF& output, const std::vector<QPDFObjectHandle>& copies) {
    for (QPDFObjectHandle page : copies) {
        QPDFObjectHandle annotations = page.getKey("/Annots");
        if (!annotations.isArray()) continue;
        std::vector<QPDFObjectHandle> kept;
        for (QPDFObjectHandle annotation : annotations.getArrayAsVector()) {
            const bool isDead = annotation.isDictionary() && annotation.getKey("/Subtype").isNameAndEquals("/Link") &&
                                (leadsNowhere(annotation.getKey("/Dest")) || leadsNowhere(annotation.getKey("/A")));
            if (!isDead) kept.push_back(annotation);
        }
        if (kept.size() < static_cast<size_t>(annotations.getArrayNItems()))
            page.replaceKey("/Annots", QPDFObjectHandle::newArray(kept));
    }
    QPDFObjectHandle root = output.getRoot();
    dropDeadNames(root.getKey("/Names").getKey("/Dests"), 0);
    QPDFObjectHandle destinations = root.getKey("/Dests");
    if (destinations.isDictionary())
        for (const std::string& key : destinations.getKeys()) {
            QPDFObjectHandle value = destinations.getKey(key);
            if (leadsNowhere(value.isDictionary() ? value.getKey("/D") : value)) destinations.removeKey(key);
        }
    std::set<QPDFObjGen> seen;
    std::vector<QPDFObjectHandle> pending = {root.getKey("/Outlines").getKey("/First")};
    while (!pending.empty()) {
        QPDFObjectHandle item = pending.back();
        pending.pop_back();
        if (!item.isDictionary() || (item.isIndirect() && !seen.insert(item.getObjGen()).second)) continue;
        for (const char* key : {"/Dest", "/A"})
            if (leadsNowhere(item.getKey(key))) item.removeKey(key);
        pending.push_back(item.getKey("/Next"));
        pending.push_back(item.getKey("/First"));
    }
}

// What describes the document rather than its pages, from the opened document: its information
// dictionary and every entry of its catalog that the copy does not make itself: XMP metadata,
// language, viewer preferences, page mode, layers and their default visibility, attached files,
// scripts, named destinations and the other name trees, the opening action, document actions,
// tagging, associated files, output intents, version and extensions. An opening action that led
// to a page left out goes; so does /Perms, whose certification no longer holds for an edited copy.
void carryDocumentData(const Input& input, QPDF& output) {
    static const std::set<std::string> madeHere = {"/Type",  "/Pages", "/AcroForm", "/Outlines", "/PageLabels",
                                                   "/Names", "/Perms", "/Threads"};
    QPDFObjectHandle root = input.document->getRoot();
    QPDFObjectHandle target = output.getRoot();
    QPDFObjectHandle information = input.document->getTrailer().getKey("/Info");
    if (information.isDictionary()) output.getTrailer().replaceKey("/Info", copiedFrom(input, output, information));
    for (const std::string& key : root.getKeys()) {
        if (madeHere.count(key) || root.getKey(key).isNull()) continue;
        target.replaceKey(key, carriedEntry(input, output, root.getKey(key)));
    }
    if (leadsNowhere(target.getKey("/OpenAction"))) target.removeKey("/OpenAction");
    QPDFObjectHandle names = root.getKey("/Names");
    if (names.isDictionary()) {
        QPDFObjectHandle carried = QPDFObjectHandle::newDictionary();
        for (const std::string& key : names.getKeys())
            if (!names.getKey(key).isNull()) carried.replaceKey(key, carriedEntry(input, output, names.getKey(key)));
        if (!carried.getKeys().empty()) target.replaceKey("/Names", carried);
    }
}

// The article threads of the opened document, each with only its beads on kept pages, linked up
// again in their order; a thread left without beads goes. Call once every page is in.
void carryThreads(const Input& input, QPDF& output) {
    QPDFObjectHandle threads = input.document->getRoot().getKey("/Threads");
    if (!threads.isArray()) return;
    std::vector<QPDFObjectHandle> kept;
    for (QPDFObjectHandle thread : copiedFrom(input, output, threads).getArrayAsVector()) {
        if (!thread.isDictionary()) continue;
        std::vector<QPDFObjectHandle> beads;
        std::set<QPDFObjGen> seen;
        for (QPDFObjectHandle bead = thread.getKey("/F");
             bead.isDictionary() && bead.isIndirect() && seen.insert(bead.getObjGen()).second; bead = bead.getKey("/N"))
            if (bead.getKey("/P").isDictionary()) beads.push_back(bead);
        if (beads.empty()) continue;
        for (size_t i = 0; i < beads.size(); ++i) {
            beads[i].replaceKey("/N", beads[(i + 1) % beads.size()]);
            beads[i].replaceKey("/V", beads[(i + beads.size() - 1) % beads.size()]);
        }
        thread.replaceKey("/F", beads.front());
        kept.push_back(thread);
    }
    if (!kept.empty()) output.getRoot().replaceKey("/Threads", QPDFObjectHandle::newArray(kept));
}

// Keeps of the structure element `element` (of the opened document, whose content lies on the
// page `page` unless it names its own) only the kids that lead to pages kept; answers whether it
// still leads to something. An element that never had kids, or that names no page, is kept.
bool keepKeptPages(QPDFObjectHandle element, QPDFObjGen page, const std::set<QPDFObjGen>& kept,
                   std::set<QPDFObjGen>& visiting, int depth) {
    if (depth > 256 || !element.isDictionary()) return true;
    if (element.getKey("/Pg").isIndirect()) page = element.getKey("/Pg").getObjGen();
    const auto onKeptPage = [&](QPDFObjectHandle holder) {
        const QPDFObjGen where = holder.getKey("/Pg").isIndirect() ? holder.getKey("/Pg").getObjGen() : page;
        return where == QPDFObjGen() || kept.count(where) > 0;
    };
    const auto keeps = [&](QPDFObjectHandle kid) {
        if (kid.isInteger()) return onKeptPage(element);
        if (!kid.isDictionary()) return !kid.isNull();
        if (kid.getKey("/Type").isNameAndEquals("/MCR") || kid.getKey("/Type").isNameAndEquals("/OBJR"))
            return onKeptPage(kid);
        if (kid.isIndirect() && !visiting.insert(kid.getObjGen()).second) return true;  // a loop: left alone
        const bool keptKid = keepKeptPages(kid, page, kept, visiting, depth + 1);
        if (kid.isIndirect()) visiting.erase(kid.getObjGen());
        return keptKid;
    };
    QPDFObjectHandle kids = element.getKey("/K");
    if (kids.isNull()) return true;
    if (!kids.isArray()) {
        if (keeps(kids)) return true;
        element.removeKey("/K");
        return false;
    }
    if (kids.getArrayNItems() == 0) return true;
    std::vector<QPDFObjectHandle> left;
    for (QPDFObjectHandle kid : kids.getArrayAsVector())
        if (keeps(kid)) left.push_back(kid);
    if (left.size() == static_cast<size_t>(kids.getArrayNItems())) return true;
    if (left.empty()) {
        element.removeKey("/K");
        return false;
    }
    element.replaceKey("/K", QPDFObjectHandle::newArray(left));
    return true;
}

// The object references (/OBJR) of a structure tree, in the order of a walk from `node`.
void collectObjectReferences(QPDFObjectHandle node, std::vector<QPDFObjectHandle>& found, std::set<QPDFObjGen>& seen,
                             int depth) {
    if (depth > 256 || (node.isIndirect() && !seen.insert(node.getObjGen()).second)) return;
    if (node.isArray()) {
        for (QPDFObjectHandle kid : node.getArrayAsVector()) collectObjectReferences(kid, found, seen, depth + 1);
    } else if (node.isDictionary()) {
        if (node.getKey("/Type").isNameAndEquals("/OBJR")) found.push_back(node);
        else collectObjectReferences(node.getKey("/K"), found, seen, depth + 1);
    }
}

// The form code copies a page's widgets anew, so the structure tree's copy would lead to copies
// of its own that no page holds: its object references are pointed at the annotations the
// copied pages hold (`annotations`: each annotation of the opened document to its copy).
void relinkTaggedAnnotations(QPDFObjectHandle sourceTree, QPDFObjectHandle copiedTree,
                             const std::map<QPDFObjGen, QPDFObjectHandle>& annotations) {
    std::vector<QPDFObjectHandle> sourceReferences, copiedReferences;
    std::set<QPDFObjGen> seen;
    collectObjectReferences(sourceTree.getKey("/K"), sourceReferences, seen, 0);
    seen.clear();
    collectObjectReferences(copiedTree.getKey("/K"), copiedReferences, seen, 0);
    if (sourceReferences.size() != copiedReferences.size()) return;
    for (size_t i = 0; i < sourceReferences.size(); ++i) {
        QPDFObjectHandle object = sourceReferences[i].getKey("/Obj");
        if (!object.isIndirect()) continue;
        const auto copy = annotations.find(object.getObjGen());
        if (copy != annotations.end()) copiedReferences[i].replaceKey("/Obj", copy->second);
    }
}

// The tagging of the opened document, once carried with its catalog: its parent tree loses the
// entries of the pages left out and of their annotations. Elements that lead to no content of the
// copy any more are pruned after the copy's edits (structure_pruning.h). Pages of other documents
// bring no tagging along: their keys would name elements of the opened document.
void trimStructure(const std::vector<Input>& inputs, const std::vector<AssemblyPage>& pages,
                   std::vector<QPDFObjectHandle>& copies, QPDF& output) {
    QPDFObjectHandle tree = output.getRoot().getKey("/StructTreeRoot");
    if (!tree.isDictionary()) return;
    std::set<int> keptPages;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].source == 0) {
            keptPages.insert(pages[i].index);
            continue;
        }
        copies[i].removeKey("/StructParents");
        QPDFObjectHandle annotations = copies[i].getKey("/Annots");
        if (annotations.isArray())
            for (QPDFObjectHandle annotation : annotations.getArrayAsVector())
                if (annotation.isDictionary()) annotation.removeKey("/StructParent");
    }
    std::set<long long> goneKeys;
    const Input& input = inputs.front();
    for (size_t index = 0; index < input.pages.size(); ++index) {
        if (keptPages.count(static_cast<int>(index))) continue;
        QPDFObjectHandle page = input.pages[index];
        if (page.getKey("/StructParents").isInteger()) goneKeys.insert(page.getKey("/StructParents").getIntValue());
        QPDFObjectHandle annotations = page.getKey("/Annots");
        if (!annotations.isArray()) continue;
        for (QPDFObjectHandle annotation : annotations.getArrayAsVector())
            if (annotation.isDictionary() && annotation.getKey("/StructParent").isInteger())
                goneKeys.insert(annotation.getKey("/StructParent").getIntValue());
    }
    QPDFObjectHandle parents = tree.getKey("/ParentTree");
    if (goneKeys.empty() || !parents.isDictionary()) return;
    std::vector<QPDFObjectHandle> entries;
    for (const auto& [key, value] : QPDFNumberTreeObjectHelper(parents, output).getAsMap()) {
        if (goneKeys.count(key)) continue;
        entries.push_back(QPDFObjectHandle::newInteger(key));
        entries.push_back(value);
    }
    QPDFObjectHandle flat = QPDFObjectHandle::newDictionary();
    flat.replaceKey("/Nums", QPDFObjectHandle::newArray(entries));
    tree.replaceKey("/ParentTree", output.makeIndirectObject(flat));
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

    // Every page goes in before any annotation (or article bead) is copied, so that links and
    // other references between the copied pages find their copies; references to pages left out
    // become null.
    std::vector<QPDFObjectHandle> copies;
    std::set<std::pair<size_t, int>> seen;
    for (const AssemblyPage& page : pages) {
        Input& input = inputs.at(page.source);
        QPDFObjectHandle foreign = input.pages.at(static_cast<size_t>(page.index));
        QPDFObjectHandle annotations = foreign.getKey("/Annots");
        foreign.removeKey("/Annots");
        QPDFObjectHandle beads = foreign.getKey("/B");
        foreign.removeKey("/B");
        if (seen.insert({page.source, page.index}).second) {
            outputPages.addPage(QPDFPageObjectHelper(foreign), false);
        } else {
            // The same page twice: the second is a page object of its own.
            outputPages.addPage(QPDFPageObjectHelper(output.copyForeignObject(foreign)).shallowCopyPage(), false);
        }
        if (!annotations.isNull()) foreign.replaceKey("/Annots", annotations);
        if (!beads.isNull()) foreign.replaceKey("/B", beads);
        QPDFObjectHandle copy = output.getAllPages().back();
        copy.replaceKey("/Rotate", QPDFObjectHandle::newInteger(page.rotation));
        copies.push_back(copy);
    }
    bool needsAppearances = false;
    for (size_t i = 0; i < pages.size(); ++i) {
        Input& input = inputs[pages[i].source];
        QPDFObjectHandle foreign = input.pages.at(static_cast<size_t>(pages[i].index));
        // Beads of the opened document's threads; other documents' threads stay behind.
        if (pages[i].source == 0 && foreign.getKey("/B").isArray())
            copies[i].replaceKey("/B", copiedFrom(input, output, foreign.getKey("/B")));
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
    // Each annotation of the opened document's pages, to its copy (in the same place of the
    // copied page's /Annots).
    std::map<QPDFObjGen, QPDFObjectHandle> copiedAnnotations;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].source != 0) continue;
        QPDFObjectHandle foreign = inputs[0].pages.at(static_cast<size_t>(pages[i].index)).getKey("/Annots");
        QPDFObjectHandle copied = copies[i].getKey("/Annots");
        if (!foreign.isArray() || !copied.isArray() || foreign.getArrayNItems() != copied.getArrayNItems()) continue;
        for (int a = 0; a < foreign.getArrayNItems(); ++a)
            if (foreign.getArrayItem(a).isIndirect()) copiedAnnotations.emplace(foreign.getArrayItem(a).getObjGen(), copied.getArrayItem(a));
    }
    pruneForm(output);
    if (!inputs.empty()) {
        // The opened document's structure tree (in its bytes read for this copy) loses what
        // lies on pages left out before it is carried.
        std::set<QPDFObjGen> keptPages;
        for (const AssemblyPage& page : pages)
            if (page.source == 0) keptPages.insert(inputs.front().pages.at(static_cast<size_t>(page.index)).getObjGen());
        QPDFObjectHandle structure = inputs.front().document->getRoot().getKey("/StructTreeRoot");
        if (structure.isDictionary() && keptPages.size() < inputs.front().pages.size()) {
            std::set<QPDFObjGen> visiting;
            keepKeptPages(structure, QPDFObjGen(), keptPages, visiting, 0);
        }
        carryDocumentData(inputs.front(), output);
        if (structure.isDictionary() && output.getRoot().getKey("/StructTreeRoot").isDictionary())
            relinkTaggedAnnotations(structure, output.getRoot().getKey("/StructTreeRoot"), copiedAnnotations);
        carryThreads(inputs.front(), output);
        trimStructure(inputs, pages, copies, output);
    }
    carryPageLabels(inputs, pages, output);
    if (keepsBookmarks && !inputs.empty()) carryBookmarks(inputs.front(), output);
    dropWaysToPagesLeftOut(output, copies);
    if (needsAppearances && output.getRoot().getKey("/AcroForm").isDictionary())
        output.getRoot().getKey("/AcroForm").replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));

    std::string bytes;
    Pl_String sink("assembled pages", nullptr, bytes);
    QPDFWriter writer(output);
    writer.setOutputPipeline(&sink);
    writer.setCompressStreams(false);  // MuPDF compresses the final copy
    writer.setObjectStreamMode(qpdf_o_disable);
    // The opened document's version, which the final copy's header keeps.
    if (!inputs.empty())
        writer.setMinimumPDFVersion(inputs.front().document->getPDFVersion(),
                                    inputs.front().document->getExtensionLevel());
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
