// The model of one open PDF in the editor: the pages and their marks, the current tool with its
// colours and sizes, the save settings, the page label and every editing operation, each one an
// undo step on the window's undo manager. Views only read this state and call these operations;
// all file work happens here. Headless: the window attaches its undo manager and its dialogs.
//
// Coordinates are page space (points, y up, before the page's turn).
#pragma once

#include "catalog/tool_options.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_mode.h"
#include "editor/editor_page.h"
#include "editor/signature_library.h"
#include "editor/undo_manager.h"
#include "platform/defaults/defaults.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarrix::editor {

struct Notice {
    std::string text;
    std::filesystem::path url;
    bool operator==(const Notice&) const = default;
};

// A text selection as the page view hands it over: one entry per line and page.
struct SelectionLine {
    SelectionLine() = default;
    SelectionLine(PageRef page, pdf::Rect bounds, double fontSize = 0, std::optional<pdf::Point> origin = std::nullopt,
                  std::optional<pdf::FontFace> face = std::nullopt)
        : page(std::move(page)), bounds(bounds), fontSize(fontSize), origin(origin), face(std::move(face)) {}

    PageRef page;
    pdf::Rect bounds;
    // What the line's first selected character is set in, when the page view knows it: its size,
    // its baseline origin (page space) and its embedded font.
    double fontSize = 0;
    std::optional<pdf::Point> origin;
    std::optional<pdf::FontFace> face;
};
struct TextSelection {
    std::vector<SelectionLine> lines;
    std::string text;
};

// Asks for the password of a protected `document` until it opens it; nothing when the user cancels.
std::optional<std::string> unlock(pdf::MarkupSource& document, const std::string& fileName, EditorDialogs& dialogs);

class PdfEditor {
public:
    // Opens `file`, asking for a password through `dialogs` when it is protected. Shows the
    // opening alerts and returns nothing when it cannot be edited or the user cancelled.
    static std::unique_ptr<PdfEditor> open(const std::filesystem::path& file, EditorDialogs& dialogs,
                                           Defaults defaults, ToolOptions options);

    PdfEditor(const std::filesystem::path& source, std::shared_ptr<pdf::MarkupSource> document,
              std::optional<std::string> password, EditorDialogs& dialogs, Defaults defaults, ToolOptions options);

    // Stops observing the undo manager. Its undo records refer to this editor: the window drops
    // them with its undo manager before or with the editor.
    ~PdfEditor();
    PdfEditor(const PdfEditor&) = delete;
    PdfEditor& operator=(const PdfEditor&) = delete;

    // The window's undo manager; without one, changes are made without undo steps.
    void attachUndoManager(UndoManager* undoManager);
    UndoManager* undoManager() const { return m_undoManager; }
    // Called after every change of the published state (the views redraw).
    void setChangeObserver(std::function<void()> observer) { m_observer = std::move(observer); }

    // Derived values.
    const std::filesystem::path& source() const { return m_source; }
    std::string name() const { return m_source.filename().string(); }
    bool isProtected() const { return m_password.has_value(); }
    std::string defaultCopyName() const { return m_source.stem().string() + "-edited.pdf"; }
    pdf::Color color() const;
    std::string hint() const;

    // Tools and styles.
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    void setColor(Mode mode, pdf::Color color);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);

    // Save settings; flatten and compress are kept for the next editor.
    bool flatten() const { return m_flatten; }
    void setFlatten(bool on);
    bool compress() const { return m_compress; }
    void setCompress(bool on);
    bool keepPassword() const { return m_keepPassword; }
    void setKeepPassword(bool on);

    bool isDirty() const { return m_isDirty; }
    const std::optional<std::filesystem::path>& savedURL() const { return m_savedURL; }
    const std::optional<std::int64_t>& savedSize() const { return m_savedSize; }
    const std::optional<Notice>& notice() const { return m_notice; }

    // The page view's state.
    const std::vector<PageRef>& pages() const { return m_pages; }
    int currentPageIndex() const { return m_currentPageIndex; }
    const std::string& pageLabel() const { return m_pageLabel; }
    void go(const PageRef& page);
    PageRef currentPage() const;
    bool hasTextSelection() const { return m_hasTextSelection; }
    void setSelection(std::optional<TextSelection> selection);
    // The lines between two points, in reading order, across pages.
    TextSelection selectText(const PageRef& fromPage, pdf::Point from, const PageRef& toPage, pdf::Point to) const;
    const AnnotationRef& selectedAnnotation() const { return m_selectedAnnotation; }
    bool hasSelectedAnnotation() const { return m_selectedAnnotation != nullptr; }
    void selectAnnotation(AnnotationRef annotation);
    PageRef pageOf(const AnnotationRef& annotation) const;

    // Marks.
    void add(const std::vector<AnnotationRef>& annotations, const PageRef& page, const std::string& name);
    void remove(const std::vector<AnnotationRef>& annotations, const PageRef& page, const std::string& name);
    void markSelection(Mode mode);
    static AnnotationRef ink(const std::vector<pdf::Point>& points, pdf::Color color, double lineWidth);
    void addInk(const std::vector<pdf::Point>& points, const PageRef& page);
    static AnnotationRef shape(pdf::Rect rect, std::optional<pdf::Color> stroke, std::optional<pdf::Color> fill,
                               double lineWidth);
    AnnotationRef shapeForCurrentMode(pdf::Rect rect) const;
    void addShape(pdf::Rect rect, const PageRef& page);
    // The page view has moved the annotation already; `previous` is where it was.
    void didMove(const AnnotationRef& annotation, pdf::Rect previous);
    void deleteSelectedAnnotation();

    // Signatures.
    void setSignatureLibrary(SignatureLibrary* library) { m_library = library; }
    SignatureLibrary* signatureLibrary() const { return m_library; }
    const std::optional<Signature>& signature() const { return m_signature; }
    double signatureWidth() const { return m_signatureWidth; }
    void setSignatureWidth(double width);
    bool showingSignatures() const { return m_showingSignatures; }
    // The signature chooser opens the sheet; the sheet reports back through the two below.
    void showSignatures();
    void chooseSignature(const Signature& signature);
    void cancelSignatures();
    void placeSignature(pdf::Point point, const PageRef& page);

    // Forms. The page view shows each field of formFields() over its widget's bounds and hands
    // what the user types or picks to setFieldText/setFieldOn; checkFormChanges() then records
    // every change since the last check as one "Fill Form" step.
    bool hasForm() const { return m_hasForm; }
    // Some field differs from its value when the editor first saw it (the Reset button shows).
    bool formEdited() const { return m_formEdited; }
    const std::vector<FieldWidgetRef>& formFields() const { return m_formFields; }
    PageRef pageOfField(const FieldWidgetRef& field) const;
    // Typing or picking in a text or choice field: the field shows `text` and the document is
    // changed; no undo step until checkFormChanges().
    void setFieldText(const FieldWidgetRef& field, const std::string& text);
    // Ticking a check box or choosing a radio button (which turns the others of its group off).
    void setFieldOn(const FieldWidgetRef& field, bool on);
    void checkFormChanges();
    // The window's way of ending typing in a field, so that its text reaches setFieldText.
    void setFormEditingEnder(std::function<void()> ender) { m_endFormEditing = std::move(ender); }
    // Ends typing in a field and records it: before saving, extracting, closing and quitting.
    void commitFormEditing();
    // Puts every field back to its first-seen value as one "Reset Form" step.
    void resetForm();

    // Text boxes. A text box is a FreeText mark set in `face` (absent: the standard sans with
    // Helvetica's metrics); these give its bounds for a text hanging from a top-left corner on a
    // page with `cropBox`.
    static pdf::Rect textRect(const std::string& text, double fontSize, pdf::Point topLeft, pdf::Rect cropBox,
                              const std::optional<pdf::FontFace>& face = std::nullopt);
    static AnnotationRef textBox(const std::string& text, double fontSize, pdf::Color color, pdf::Point topLeft,
                                 pdf::Rect cropBox, const std::optional<pdf::FontFace>& face = std::nullopt);
    // A click in Text mode: asks for the text ("Add text") and adds the box.
    void addText(pdf::Point point, const PageRef& page);
    // Adds a box of `text` as one "Add Text" step and selects it; nothing for empty text.
    AnnotationRef addTextBox(const std::string& text, pdf::Point topLeft, const PageRef& page, double fontSize,
                             pdf::Color color);
    // A double-click on a text box: asks for its new text, then changeTextBox.
    void editTextBox(const AnnotationRef& box);
    // New text for a box, keeping its top-left corner ("Edit Text"); empty text deletes it
    // ("Delete Text").
    void changeTextBox(const AnnotationRef& box, const std::string& text);
    // What replacing the selected words covers: the lines of the selection's first page.
    struct TextReplacement {
        PageRef page;
        pdf::Rect area;        // the union of the lines' bounds
        double fontSize = 0;   // for the new words
        std::string initial;   // the whole selection's text
        // Where the old words sat: the first line's baseline and where its first character starts;
        // absent when the selection carries no glyph positions.
        std::optional<pdf::Point> origin;
        // The old words' font, when the page embeds it in a form that can be embedded again.
        std::optional<pdf::FontFace> face;
    };
    std::optional<TextReplacement> textReplacement() const;
    // Edit Text: asks for the new words ("Replace"), then replaceText.
    void editSelectedText();
    // Covers the area in white (removed for real from a flattened copy) and sets `text` on top
    // in black, both as one "Edit Text" step.
    void replaceText(const TextReplacement& replacement, const std::string& text);

    // Pages.
    std::vector<PageRef> allPages() const { return m_document; }
    void rotateCurrentPage(int degrees);
    void rotate(const PageRef& page, int degrees);
    bool canDeletePage() const { return m_document.size() > 1; }
    void deleteCurrentPage();
    void deletePage(const PageRef& page);
    void move(const PageRef& page, int offset);
    void movePages(const std::vector<int>& offsets, int destination);
    void choosePagesToInsert(int index);
    void insertPages(const std::vector<std::filesystem::path>& files, int index);
    void extractPages(std::optional<std::string> initial);
    void extract(const std::string& rangeText);

    // Saving copies.
    // Writes the open document with its edits, or only `pages`, to `destination` through a
    // staging folder. Throws ToolError.
    void write(const std::optional<std::vector<PageRef>>& pages, const std::filesystem::path& destination);
    bool save();
    void saveAs();
    void saveCopy(const std::filesystem::path& destination);
    static bool isSameFile(const std::filesystem::path& first, const std::filesystem::path& second);

private:
    void notify() const;
    void prepareSignature();
    void setDirty(bool dirty);
    void updatePageLabel();
    void marksChanged(const PageRef& page);
    void setBounds(const AnnotationRef& annotation, pdf::Rect bounds, pdf::Rect previous);
    void registerUndo(const std::string& name, UndoManager::Action inverse);
    void pagesChanged();
    void setRotation(const PageRef& page, int degrees);
    void removePages(const std::vector<PageRef>& pages, const std::string& name);
    void reorder(const std::vector<PageRef>& order, const std::string& name);
    void insertPageList(const std::vector<PageRef>& pages, int index, const std::string& name);
    int indexOf(const PageRef& page) const;
    void didSave(const std::filesystem::path& written);
    // How a copy is protected: as the opened file is, less only what the user chose to drop.
    std::optional<pdf::Protection> copyProtection() const;
    void showError(const std::exception& error);
    using FormValues = std::map<FieldWidgetRef, FieldValue>;
    void scanForm();
    FormValues formSnapshot() const;
    void restoreForm(const FormValues& values, const std::string& name);
    void formDidChange();
    void updateFormEdited();
    void setText(const AnnotationRef& box, const std::string& text, pdf::Rect bounds);
    // A prompt's answer for this editor, dropped when the editor is gone by then.
    std::function<void(const std::string&)> whileAlive(std::function<void(const std::string&)> work);

    std::filesystem::path m_source;
    std::shared_ptr<pdf::MarkupSource> m_sourceDocument;
    std::optional<std::string> m_password;
    EditorDialogs& m_dialogs;
    Defaults m_defaults;
    ToolOptions m_options;
    UndoManager* m_undoManager = nullptr;
    std::function<void()> m_observer;

    std::vector<PageRef> m_document;  // the document's page order
    std::vector<PageRef> m_pages;     // published copy for the page strip
    Mode m_mode = Mode::Select;
    std::map<Mode, pdf::Color> m_colors;
    double m_fontSize = 16;
    double m_lineWidth = 3;
    bool m_flatten = true;
    bool m_compress = false;
    bool m_keepPassword = true;
    bool m_isDirty = false;
    std::optional<std::filesystem::path> m_savedURL;
    std::optional<std::int64_t> m_savedSize;
    std::optional<Notice> m_notice;
    bool m_hasTextSelection = false;
    std::optional<TextSelection> m_selection;
    AnnotationRef m_selectedAnnotation;
    std::string m_pageLabel;
    int m_currentPageIndex = 0;
    PageRef m_currentPage;
    SignatureLibrary* m_library = nullptr;
    std::optional<Signature> m_signature;
    double m_signatureWidth = 160;
    bool m_showingSignatures = false;
    bool m_hasForm = false;
    bool m_formEdited = false;
    std::vector<FieldWidgetRef> m_formFields;
    FormValues m_formValues;
    FormValues m_originalFormValues;
    std::function<void()> m_endFormEditing;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

}  // namespace quarrix::editor
