/*
 * Opens a PDF for editing and keeps its pages, marks, text selection, tool settings and chosen
 * signature as one shared state. PdfEditor::open loads and unlocks the document, and the
 * constructor turns it into page objects. Marks are changed through add, remove and setBounds,
 * each of which registers its own inverse and sets the document dirty; a finished drag reports
 * through didMove. The setters end in notify, which calls the observer. Rectangles and points are
 * in page space, where y grows upward.
 */
#include "editor/pdf_editor.h"

#include "platform/pdf/pdf_failure.h"

#include <algorithm>

namespace quarrix::editor {

namespace {

constexpr const char* flattenKey = "pdfEditor.flatten";
constexpr const char* compressKey = "pdfEditor.compress";

// Empty text counts as blank too, because all_of is true for an empty range. Only ASCII white
// space is recognised, so a non-breaking space in UTF-8 counts as text.
bool isBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
}

// What the owner of a protected file forbids, when it forbids changes and its owner's password
// was not given: the alert's message and informative text.
std::optional<std::pair<std::string, std::string>> restrictionMessage(const std::string& fileName,
                                                                    const pdf::OpenedProtection& protection) {
    // Only these four permissions decide whether the user is told. A file that forbids nothing but
    // printing gives no message, yet printing and copying are listed once one of the four is
    // missing.
    const int changes = pdf::ChangePermission | pdf::CommentPermission | pdf::FormPermission | pdf::AssemblePermission;
    if (protection.cipher == pdf::Cipher::None || protection.isOwner || (protection.permissions & changes) == changes)
        return std::nullopt;
    const std::pair<int, const char*> forbiddable[] = {
        {pdf::ChangePermission, "changing it"},          {pdf::CommentPermission, "adding comments or drawings"},
        {pdf::FormPermission, "filling in its form"},    {pdf::AssemblePermission, "rearranging its pages"},
        {pdf::PrintPermission, "printing it"},           {pdf::CopyPermission, "copying its text"},
    };
    std::vector<std::string> forbidden;
    for (const auto& [flag, what] : forbiddable)
        if ((protection.permissions & flag) == 0) forbidden.emplace_back(what);
    std::string list;
    // The last entry is joined with "or" and the ones between with commas: three entries read "a,
    // b or c", two read "a or b". The list has at least one entry, since the test above found a
    // missing change permission.
    for (size_t i = 0; i < forbidden.size(); ++i)
        list += (i == 0 ? "" : i + 1 == forbidden.size() ? " or " : ", ") + forbidden[i];
    return std::make_pair("“" + fileName + "” is protected against changes",
                          "Its owner doesn’t allow " + list +
                              ". You can still edit it here: the copy you save keeps the same protection, and "
                              "the original isn’t changed.");
}

}  // namespace

std::vector<PageRef> pagesOf(const std::shared_ptr<const pdf::MarkupSource>& document) {
    std::vector<PageRef> pages;
    for (int index = 0; index < document->pageCount(); ++index) {
        auto page = std::make_shared<EditorPage>();
        page->source = document;
        page->sourceIndex = index;
        // The rotation and the box are read outside the try blocks, so a failure here ends the
        // whole load and reaches the caller, unlike unreadable widgets or marks.
        page->rotation = document->rotation(index);
        page->box = document->pageBox(index);
        std::vector<pdf::FormWidget> widgets;
        try {
            widgets = document->widgets(index);
        } catch (const pdf::PdfFailure&) {
            widgets.clear();  // a page whose annotations cannot be read offers no fields
        }
        // The page's own highlights, drawings, boxes and text boxes are marks like the editor's:
        // they can be selected, moved and deleted, and a copy keeps those left untouched as they are.
        try {
            for (pdf::Mark& mark : document->marks(index))
                page->annotations.push_back(std::make_shared<Annotation>(Annotation{std::move(mark)}));
        } catch (const pdf::PdfFailure&) {
            page->annotations.clear();  // a page whose annotations cannot be read keeps them as they are
        }
        for (size_t widget = 0; widget < widgets.size(); ++widget) {
            auto field = std::make_shared<FieldWidget>();
            field->widget = std::move(widgets[widget]);
            field->widgetIndex = static_cast<int>(widget);
            // The value is read from field->widget because widgets[widget] was moved from two
            // steps earlier.
            field->value = fileValue(field->widget);
            page->fields.push_back(std::move(field));
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// Asks until the document accepts a password or the user cancels, with no limit on attempts. The
// result is the accepted password, or nothing on Cancel.
std::optional<std::string> unlock(pdf::MarkupSource& document, const std::string& fileName, EditorDialogs& dialogs) {
    for (bool again = false;; again = true) {
        auto password = dialogs.password(fileName, again);
        if (!password || document.authenticate(*password)) return password;
    }
}

// Returns null when nothing can be edited: silently if the user cancels the password, otherwise
// after an alert. The constructor builds the page objects inside this try block, so a PdfFailure
// from it ends in the same alert as an unreadable file.
std::unique_ptr<PdfEditor> PdfEditor::open(const std::filesystem::path& file, EditorDialogs& dialogs, Defaults defaults,
                                           ToolOptions options) {
    const std::string fileName = file.filename().string();
    const std::string cannotOpen = "Couldn’t open “" + fileName + "”";
    try {
        auto document = std::make_shared<pdf::MarkupSource>(pdf::MarkupSource::open(file));
        std::optional<std::string> password;
        if (document->needsPassword()) {
            password = unlock(*document, fileName, dialogs);
            if (!password) return nullptr;
        }
        // Reading every page's box below fails the opening as a damaged file would.
        if (document->pageCount() < 1) {
            dialogs.alert(cannotOpen, "The PDF has no pages to edit.");
            return nullptr;
        }
        // Copied before the document pointer is moved into the editor, since it is null after that
        // and the restrictions are looked up later.
        const pdf::OpenedProtection protection = document->protection();
        auto editor = std::make_unique<PdfEditor>(file, std::move(document), std::move(password), dialogs,
                                                  std::move(defaults), std::move(options));
        // Editing goes on, and every copy keeps the owner's restrictions: the user is told so
        // before the first edit rather than finding out later.
        if (const auto restrictions = restrictionMessage(fileName, protection))
            dialogs.alert(restrictions->first, restrictions->second);
        return editor;
    } catch (const pdf::PdfFailure&) {
        dialogs.alert(cannotOpen, "It isn’t a PDF that can be read, or the file is damaged.");
        return nullptr;
    }
}

PdfEditor::PdfEditor(const std::filesystem::path& source, std::shared_ptr<pdf::MarkupSource> document,
                     std::optional<std::string> password, EditorDialogs& dialogs, Defaults defaults, ToolOptions options)
    : m_source(source), m_sourceDocument(std::move(document)), m_password(std::move(password)), m_dialogs(dialogs),
      m_defaults(std::move(defaults)), m_options(std::move(options)) {
    const auto storedFlatten = m_defaults.value(flattenKey);
    // A missing or non-boolean setting falls back to on for flattening, and to off for compression
    // below.
    m_flatten = storedFlatten && storedFlatten->is_boolean() ? storedFlatten->get<bool>() : true;
    const auto storedCompress = m_defaults.value(compressKey);
    m_compress = storedCompress && storedCompress->is_boolean() && storedCompress->get<bool>();
    m_document = pagesOf(m_sourceDocument);
    m_pages = m_document;
    if (!m_document.empty()) m_currentPage = m_document.front();
    scanForm();
    // Relies on m_document and m_currentPage being set above; a file of 12 pages starts with "Page
    // 1 of 12".
    updatePageLabel();
}

// The observer set in attachUndoManager captures this editor, so it is cleared before the editor
// goes. The undo manager is held by plain pointer and must still exist here.
PdfEditor::~PdfEditor() {
    if (m_undoManager) m_undoManager->setChangeObserver({});
}

void PdfEditor::attachUndoManager(UndoManager* undoManager) {
    m_undoManager = undoManager;
    if (m_undoManager) m_undoManager->setChangeObserver([this] { notify(); });
}

// Runs the observer at once, on the caller's stack. One operation can call it several times,
// partly midway: setMode notifies through selectAnnotation before its own last call.
void PdfEditor::notify() const {
    if (m_observer) m_observer();
}

// Colours are remembered per mode, so a new colour for Underline leaves StrikeOut at its own
// choice or default.
pdf::Color PdfEditor::color() const {
    const auto chosen = m_colors.find(m_mode);
    return chosen != m_colors.end() ? chosen->second : modeInfo(m_mode).defaultColor;
}

std::string PdfEditor::hint() const {
    if (m_hasForm && m_mode == Mode::Select)
        return "Click a field to fill in the form. Click an edit to move it; Delete removes it.";
    std::string hint(modeInfo(m_mode).hint);
    // Without flattening, a white box (also the one under replaced words) is only drawn over the
    // page: the words stay in the file.
    if ((m_mode == Mode::WhiteOut || m_mode == Mode::Select) && !m_flatten)
        hint += " With Flatten off, the covered text stays in the file.";
    return hint;
}

// Switching to a text-marking mode while words are selected marks them at once. m_mode is set
// first, so the notifications on the way already show the new mode.
void PdfEditor::setMode(Mode mode) {
    m_mode = mode;
    selectAnnotation(nullptr);
    if (modeInfo(mode).marksText && m_hasTextSelection) markSelection(mode);
    if (mode == Mode::Sign) prepareSignature();
    notify();
}

void PdfEditor::setColor(Mode mode, pdf::Color color) {
    m_colors[mode] = color;
    notify();
}

void PdfEditor::setFontSize(double size) {
    m_fontSize = size;
    notify();
}

void PdfEditor::setLineWidth(double width) {
    m_lineWidth = width;
    notify();
}

void PdfEditor::setFlatten(bool on) {
    m_flatten = on;
    m_defaults.setValue(flattenKey, on);
    notify();
}

void PdfEditor::setCompress(bool on) {
    m_compress = on;
    m_defaults.setValue(compressKey, on);
    notify();
}

// Unlike flatten and compress, this choice isn't written to the defaults.
void PdfEditor::setKeepPassword(bool on) {
    m_keepPassword = on;
    notify();
}

// A new change drops the current notice; clearing the flag leaves the notice in place.
void PdfEditor::setDirty(bool dirty) {
    m_isDirty = dirty;
    if (dirty) m_notice.reset();
    notify();
}

// Compares pointers, not contents, and gives -1 for a page that isn't in m_document.
int PdfEditor::indexOf(const PageRef& page) const {
    const auto found = std::find(m_document.begin(), m_document.end(), page);
    return found == m_document.end() ? -1 : static_cast<int>(found - m_document.begin());
}

// m_currentPage may still hold a page that is no longer in the document; callers then get null
// instead.
PageRef PdfEditor::currentPage() const { return indexOf(m_currentPage) >= 0 ? m_currentPage : nullptr; }

void PdfEditor::go(const PageRef& page) {
    if (indexOf(page) < 0) return;
    m_currentPage = page;
    updatePageLabel();
}

// The index counts from 0 and the label from 1: index 2 of 10 pages reads "Page 3 of 10". When the
// page isn't found, the label is emptied but m_currentPageIndex keeps its last value.
void PdfEditor::updatePageLabel() {
    const int index = indexOf(m_currentPage);
    if (index < 0) {
        m_pageLabel.clear();
    } else {
        m_currentPageIndex = index;
        m_pageLabel = "Page " + std::to_string(index + 1) + " of " + std::to_string(m_document.size());
    }
    notify();
}

// A selection of nothing but white space is stored, but leaves m_hasTextSelection false, so
// setMode doesn't mark it.
void PdfEditor::setSelection(std::optional<TextSelection> selection) {
    m_selection = std::move(selection);
    m_hasTextSelection = m_selection && !isBlank(m_selection->text);
    notify();
}

// Selects whole lines between two points; x plays no part. The result is empty when either page
// isn't in the document.
TextSelection PdfEditor::selectText(const PageRef& fromPage, pdf::Point from, const PageRef& toPage, pdf::Point to) const {
    TextSelection selection;
    int first = indexOf(fromPage);
    int last = indexOf(toPage);
    if (first < 0 || last < 0) return selection;
    // Puts the endpoints in reading order, so a drag upward selects the same lines as one
    // downward. On one page, a drag from y 600 to y 700 is turned into 700 to 600.
    if (first > last || (first == last && from.y < to.y)) {
        std::swap(first, last);
        std::swap(from, to);
    }
    for (int index = first; index <= last; ++index) {
        const PageRef& page = m_document[static_cast<size_t>(index)];
        std::vector<pdf::TextLine> lines;
        try {
            lines = page->source->textLines(page->sourceIndex);
        } catch (const pdf::PdfFailure&) {
            continue;  // a page whose text cannot be read offers nothing to select
        }
        for (const pdf::TextLine& line : lines) {
            // Reading order runs down the page: a line is in when its middle lies below the start
            // on the first page and above the end on the last.
            const double middle = line.bounds.y + line.bounds.height / 2;
            // With a start at 700, a line at y 690 and 12 high has its middle at 696 and is kept,
            // while one at y 700 has it at 706 and is skipped. A middle exactly on a limit is
            // kept.
            if (index == first && middle > from.y) continue;
            if (index == last && middle < to.y) continue;
            selection.lines.push_back({page, line.bounds});
            if (!selection.text.empty()) selection.text += "\n";
            selection.text += line.text;
        }
    }
    return selection;
}

void PdfEditor::selectAnnotation(AnnotationRef annotation) {
    m_selectedAnnotation = std::move(annotation);
    notify();
}

// Gives null for a mark that is on none of the document's pages, such as one already removed.
PageRef PdfEditor::pageOf(const AnnotationRef& annotation) const {
    for (const PageRef& page : m_document)
        if (std::find(page->annotations.begin(), page->annotations.end(), annotation) != page->annotations.end()) return page;
    return nullptr;
}

// Does nothing without an undo manager, so edits still work but aren't recorded. An empty name
// leaves the action name alone.
void PdfEditor::registerUndo(const std::string& name, UndoManager::Action inverse) {
    if (!m_undoManager) return;
    m_undoManager->registerUndo(std::move(inverse));
    if (!name.empty()) m_undoManager->setActionName(name);
}

// Undo steps come through here as well, so undoing the only edit also sets the document dirty.
void PdfEditor::marksChanged(const PageRef&) {
    setDirty(true);
}

// The inverse captures the marks and the page by value. Its shared pointers keep the same objects
// alive while they are off the page, ready to be put back.
void PdfEditor::add(const std::vector<AnnotationRef>& annotations, const PageRef& page, const std::string& name) {
    for (const AnnotationRef& annotation : annotations) page->annotations.push_back(annotation);
    registerUndo(name, [this, annotations, page, name] { remove(annotations, page, name); });
    marksChanged(page);
}

void PdfEditor::remove(const std::vector<AnnotationRef>& annotations, const PageRef& page, const std::string& name) {
    for (const AnnotationRef& annotation : annotations) std::erase(page->annotations, annotation);
    // A removed mark mustn't stay selected, also when the removal is the undo of an add.
    if (m_selectedAnnotation &&
        std::find(annotations.begin(), annotations.end(), m_selectedAnnotation) != annotations.end())
        selectAnnotation(nullptr);
    registerUndo(name, [this, annotations, page, name] { add(annotations, page, name); });
    marksChanged(page);
}

void PdfEditor::markSelection(Mode mode) {
    if (!m_selection) return;
    const auto chosen = m_colors.find(mode);
    pdf::Color color = chosen != m_colors.end() ? chosen->second : modeInfo(mode).defaultColor;
    // Replaces the alpha of the chosen colour, so that the words stay readable under the
    // highlight.
    if (mode == Mode::Highlight) color.alpha = 0.45;
    std::vector<std::pair<PageRef, std::vector<AnnotationRef>>> byPage;
    for (const SelectionLine& line : m_selection->lines) {
        const pdf::Rect& bounds = line.bounds;
        // Written as a negated comparison so that NaN sizes are skipped along with zero and
        // negative ones.
        if (!(bounds.width > 0) || !(bounds.height > 0)) continue;
        auto annotation = std::make_shared<Annotation>();
        pdf::Mark& mark = annotation->mark;
        mark.kind = textMarkKind(mode);
        mark.bounds = bounds;
        mark.color = color;
        mark.quad = {{0, bounds.height}, {bounds.width, bounds.height}, {0, 0}, {bounds.width, 0}};
        auto group = std::find_if(byPage.begin(), byPage.end(), [&](const auto& entry) { return entry.first == line.page; });
        if (group == byPage.end()) byPage.push_back({line.page, {annotation}});
        else group->second.push_back(annotation);
    }
    if (byPage.empty()) return;
    // add works on one page and registers one undo step per call; the group joins them, so marks
    // across three pages are undone together.
    if (m_undoManager) m_undoManager->beginGroup();
    for (const auto& [page, annotations] : byPage) add(annotations, page, std::string(modeInfo(mode).title));
    if (m_undoManager) m_undoManager->endGroup();
    // Cleared last, because the loop above reads its lines. Without this, switching to another
    // marking mode would mark the same words again.
    setSelection(std::nullopt);
}

// The list of points must not be empty, since the first one seeds the limits; addInk checks this.
AnnotationRef PdfEditor::ink(const std::vector<pdf::Point>& points, pdf::Color color, double lineWidth) {
    double minX = points.front().x, maxX = minX, minY = points.front().y, maxY = minY;
    for (const pdf::Point& point : points) {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    // Leaves room for the thickness of the line around the points. With x from 10 to 50 and a line
    // width of 2, the margin is 5, so the bounds start at 5 and are 50 wide. A single point still
    // gets a rectangle with an area.
    const double grow = 1 + 2 * lineWidth;
    auto annotation = std::make_shared<Annotation>();
    pdf::Mark& mark = annotation->mark;
    mark.kind = pdf::MarkKind::Ink;
    mark.bounds = {minX - grow, minY - grow, maxX - minX + 2 * grow, maxY - minY + 2 * grow};
    mark.color = color;
    mark.lineWidth = lineWidth;
    std::vector<pdf::Point> relative;
    // In that example the point at x 10 is stored as 5. This is what lets setBounds move a drawing
    // without touching its points.
    for (const pdf::Point& point : points) relative.push_back({point.x - mark.bounds.x, point.y - mark.bounds.y});
    mark.strokes.push_back(std::move(relative));
    return annotation;
}

void PdfEditor::addInk(const std::vector<pdf::Point>& points, const PageRef& page) {
    if (points.empty() || !page) return;
    add({ink(points, color(), m_lineWidth)}, page, "Draw");
}

AnnotationRef PdfEditor::shape(pdf::Rect rect, std::optional<pdf::Color> stroke, std::optional<pdf::Color> fill,
                               double lineWidth) {
    auto annotation = std::make_shared<Annotation>();
    pdf::Mark& mark = annotation->mark;
    mark.kind = pdf::MarkKind::Square;
    mark.bounds = rect;
    // Without a stroke the outline is fully transparent and its width 0, leaving only the fill.
    mark.color = stroke.value_or(pdf::Color{0, 0, 0, 0});
    mark.interior = fill;
    mark.lineWidth = stroke ? lineWidth : 0;
    return annotation;
}

// White-out gives an opaque white box without an outline, flagged to remove what it covers. Other
// modes give an outline in the current colour without a fill.
AnnotationRef PdfEditor::shapeForCurrentMode(pdf::Rect rect) const {
    if (m_mode == Mode::WhiteOut) {
        AnnotationRef cover = shape(rect, std::nullopt, pdf::Color{1, 1, 1, 1}, 0);
        cover->mark.removesCoveredContent = true;
        return cover;
    }
    return shape(rect, color(), std::nullopt, m_lineWidth);
}

void PdfEditor::addShape(pdf::Rect rect, const PageRef& page) {
    if (!page) return;
    add({shapeForCurrentMode(rect)}, page, std::string(modeInfo(m_mode).title));
}

// Called after the mark has moved: its bounds are already the new ones, and previous is where it
// came from.
void PdfEditor::didMove(const AnnotationRef& annotation, pdf::Rect previous) {
    const pdf::Rect present = annotation->mark.bounds;
    registerUndo("Move", [this, annotation, previous, present] { setBounds(annotation, previous, present); });
    marksChanged(pageOf(annotation));
}

// The two rectangles swap roles with each inverse. After a move from x 10 to x 40, undo sets 10
// and registers a step that sets 40 again.
void PdfEditor::setBounds(const AnnotationRef& annotation, pdf::Rect bounds, pdf::Rect previous) {
    // Only the rectangle moves: marks keep their points relative to it.
    annotation->mark.bounds = bounds;
    registerUndo({}, [this, annotation, previous, bounds] { setBounds(annotation, previous, bounds); });
    marksChanged(pageOf(annotation));
}

void PdfEditor::deleteSelectedAnnotation() {
    if (!m_selectedAnnotation) return;
    const PageRef page = pageOf(m_selectedAnnotation);
    if (!page) return;
    // The braces copy the pointer into a new list, so the mark stays held while remove clears
    // m_selectedAnnotation.
    remove({m_selectedAnnotation}, page, "Delete");
}

// Keeps a signature already chosen, else takes the library's first, else opens the signature list.
// It doesn't notify; setMode does so afterwards.
void PdfEditor::prepareSignature() {
    if (!m_signature && m_library && !m_library->signatures().empty()) m_signature = m_library->signatures().front();
    if (!m_signature) m_showingSignatures = true;
}

void PdfEditor::setSignatureWidth(double width) {
    m_signatureWidth = width;
    notify();
}

void PdfEditor::showSignatures() {
    m_showingSignatures = true;
    notify();
}

void PdfEditor::chooseSignature(const Signature& signature) {
    m_signature = signature;
    m_showingSignatures = false;
    // The signature has to be set before this call, or prepareSignature would pick the library's
    // first or open the list again.
    if (m_mode != Mode::Sign) setMode(Mode::Sign);
    notify();
}

void PdfEditor::cancelSignatures() {
    m_showingSignatures = false;
    // Sign mode has nothing to place without a signature, so cancelling goes back to Select.
    if (!m_signature && m_mode == Mode::Sign) setMode(Mode::Select);
    notify();
}

void PdfEditor::placeSignature(pdf::Point point, const PageRef& page) {
    if (!m_signature) {
        m_showingSignatures = true;
        notify();
        return;
    }
    if (!page) return;
    // color() has to be read while Sign is still the mode, since the switch to Select below would
    // change its result.
    const AnnotationRef annotation = m_signature->annotation(m_signatureWidth, point, color(), page->box);
    if (!annotation) return;
    add({annotation}, page, "Sign");
    // Each placement ends Sign mode. The switch must come before selecting the new mark, because
    // setMode clears the selected annotation.
    setMode(Mode::Select);
    selectAnnotation(annotation);
}

}  // namespace quarrix::editor
