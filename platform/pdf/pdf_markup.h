// What the PDF editor needs from MuPDF: a source document read page by page (sizes, turns and
// lines of text with their boxes, in page space), and a writer that assembles a new document from
// pages of one or more sources, each with its own turn, marks and form values, then saves it
// flattened or not, protected or not. The pages keep their own annotations and form fields (a
// field whose name another source already uses is renamed), and fields of pages left out go. The marks carry appearance streams of our own, so a reader draws exactly what
// the editor drew (smoothed ink stays smooth), and a moved mark needs only a new rectangle.
//
// Page space is the page's PDF user space: points, origin at the bottom left of the media box,
// y upwards, before the page's /Rotate is applied. A MarkupSource belongs to the thread that
// opened it. Every failure is a PdfFailure.
#pragma once

#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_font_face.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrix::pdf {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
};

struct TextLine {
    Rect bounds;  // page space
    std::string text;
};

enum class MarkKind { Highlight, Underline, StrikeOut, Ink, Square, FreeText };

// Where a mark that a page brought with it came from: its place in the page's /Annots and its
// bounds when it was read. A copy keeps that very annotation (moved when the bounds changed),
// writes it anew only when its content was changed, and removes it when the page's marks no
// longer hold it.
struct MarkOrigin {
    int annotationIndex = -1;
    Rect bounds;
};

struct Mark {
    MarkKind kind = MarkKind::Square;
    Rect bounds;                 // page space
    Color color;                 // stroke or text-mark colour; alpha 0 draws no stroke
    std::optional<Color> interior;
    double lineWidth = 0;
    // Text marks: the quadrilateral (top-left, top-right, bottom-left, bottom-right) relative to
    // the bounds' origin. Ink: the strokes' points relative to the bounds' origin.
    std::vector<Point> quad;
    std::vector<std::vector<Point>> strokes;
    // The annotation's author (/T); empty for none.
    std::string author;
    // A white-out: when the copy is flattened, the page content under it is removed for real: the
    // glyphs whose box has its centre under it, the pixels of pictures under it, and the paths and
    // forms that lie wholly under it. A form it reaches is rewritten for this page alone.
    bool removesCoveredContent = false;
    // FreeText: the text (UTF-8, lines split by line feeds) set in `face` of this size (absent:
    // the standard faces), in `color`, from textInset inside the bounds' top-left corner; no
    // background, no border. Characters the face lacks are set in the standard faces.
    std::string text;
    double fontSize = 0;
    // Absent for a mark the editor made.
    std::optional<MarkOrigin> origin;
    std::optional<FontFace> face;
};

// Where a text box's text starts inside it: this far from its left and top edges.
constexpr Size textInset{4, 3};

// A stretch of one laid-out line set in one face, its glyphs in the order they are drawn (left
// to right, also for right-to-left text), shaped (see pdf_text_shaping.h).
struct TextRun {
    size_t face = 0;               // in TextBlock::faces
    std::vector<int> glyphs;       // the face's glyph numbers
    std::vector<int> characters;   // the first Unicode character each glyph stands for, 0 for none
    std::vector<double> advances;  // each glyph's advance, points
    double x = 0;                  // where the run starts, points from the line's start
    std::vector<Point> offsets;    // each glyph's shift from its pen position, points, y up
    // Every character each glyph stands for, in the order they were typed: several for a
    // ligature, none for the second and later glyphs of one character.
    std::vector<std::vector<int>> texts;
};

// Text set in `face` of `fontSize` (each character in the first face of its FaceChain that has
// it), shaped and ordered by the bidirectional algorithm, wrapped at spaces (or inside a word longer than a line) to lines no wider than
// `maxWidth`; each line feed starts a new line. The first baseline lies 0.9 × the size below the
// block's top, and lines follow each other by lineHeight.
struct TextBlock {
    std::vector<std::string> lines;
    std::vector<std::vector<TextRun>> runs;  // for each line
    std::vector<FontFace> faces;             // the faces the runs use
    double width = 0;       // the widest line
    double height = 0;      // lines × lineHeight
    double lineHeight = 0;
    int missing = 0;        // the first character no face has (drawn as a blank); 0 for none
};
TextBlock layoutText(const std::string& text, const std::optional<FontFace>& face, double fontSize, double maxWidth);
// How far the first baseline lies below the top of a block, for a size.
constexpr double firstBaselineDepth(double fontSize) { return fontSize * 0.9; }

// The text-showing operators (for inside BT … ET) that draw a laid-out block: its faces as the
// fonts /F0, /F1, … of the resources, each glyph where shaping put it (kerned and joined letters
// moved by TJ adjustments from the widths the copy's fonts give them, marks shown on their own),
// the first line on the baseline at `firstBaseline`, the others below it by lineHeight. Each line
// is moved right by its entry of `lineShifts`, if it has one (form fields align line by line).
std::string textBlockOperators(const TextBlock& block, double fontSize, Point firstBaseline,
                               const std::vector<double>& lineShifts = {});

// A form field's widget on a page as the document holds it.
enum class FieldKind { Text, CheckBox, RadioButton, Choice, PushButton, Signature };

struct FormWidget {
    FieldKind kind = FieldKind::Text;
    std::string name;     // the fully qualified field name
    Rect bounds;          // page space
    std::string text;     // text and choice fields: the value
    bool isOn = false;    // check boxes and radio buttons: the widget's state
    std::string onState;  // check boxes and radio buttons: the name of the widget's on state
    // Choice fields: the options, as shown and as stored in the value.
    std::vector<std::string> optionLabels;
    std::vector<std::string> optionValues;
    bool isReadOnly = false;
    bool isHidden = false;      // the annotation is not shown
    bool isMultiline = false;   // text fields
    bool isPassword = false;    // text fields
    bool isComboBox = false;    // choice fields: a pop-up list rather than a list box
    bool isEditable = false;    // combo boxes that also take typed text
    int maxLength = 0;          // text fields; 0 for no limit
};

// A value to give a widget of a copied page: the widget is the index-th widget of its page's
// annotations, counted as `MarkupSource::widgets` lists them.
struct WidgetValue {
    int index = 0;
    std::optional<std::string> text;  // text and choice fields
    bool isOn = false;                // check boxes and radio buttons
};

class MarkupSource;

// A copy whose text holds a character that no face on this computer has: nothing is written
// rather than a character left out or replaced.
class UncoveredText : public PdfFailure {
public:
    explicit UncoveredText(int character)
        : PdfFailure(Kind::Unsupported, "no installed font has the character " + std::to_string(character)),
          m_character(character) {}
    int character() const { return m_character; }

private:
    int m_character;
};

struct CopyPage {
    const MarkupSource* source = nullptr;
    int index = 0;
    int rotation = 0;  // 0, 90, 180 or 270
    std::vector<Mark> marks;
    std::vector<WidgetValue> fieldValues;
};

// How a file is protected by the standard security handler: the cipher, what its owner allows
// (the /P flags), and the two passwords.
enum class Cipher { None, Rc4_40, Rc4_128, Aes128, Aes256 };

struct Protection {
    Cipher cipher = Cipher::None;
    int permissions = -4;  // every bit a reader looks at set: everything allowed
    std::string userPassword;   // opens the file; empty: it opens without one
    std::string ownerPassword;  // allows everything
};

// What the owner of a protected file can forbid, as /P flags.
enum Permission : int {
    PrintPermission = 1 << 2,
    ChangePermission = 1 << 3,
    CopyPermission = 1 << 4,
    CommentPermission = 1 << 5,
    FormPermission = 1 << 8,
    AssemblePermission = 1 << 10,
    PrintFaithfullyPermission = 1 << 11,
};
constexpr int everyPermission = PrintPermission | ChangePermission | CopyPermission | CommentPermission |
                                FormPermission | AssemblePermission | PrintFaithfullyPermission;

// The protection a file was opened with, as far as the opening shows it.
struct OpenedProtection {
    Cipher cipher = Cipher::None;
    int permissions = -4;
    // The password given (or none, for a file that opens without one) is the owner's, so that
    // everything is allowed to whoever gave it.
    bool isOwner = true;
};

struct CopyOptions {
    // Draw every annotation (ours and those the pages brought) into the page content.
    bool flatten = false;
    // Protect the copy with the cipher, flags and passwords given (none: not protected).
    std::optional<Protection> protection;
    // Carry the bookmarks of the opened document.
    bool keepsBookmarks = true;
    // The opened document: the copy keeps its information dictionary, its version and what its
    // catalog holds (metadata, language, viewer settings, layers, attached files, scripts, named
    // destinations, actions, tagging, output intents, article threads, and (see above) bookmarks),
    // less what led to pages left out, whichever pages come first. When absent, the first page's
    // source stands in for it.
    const MarkupSource* document = nullptr;
};

class MarkupSource {
public:
    // Throws PdfFailure Damaged when the file is no PDF MuPDF can read or repair.
    static MarkupSource open(const std::filesystem::path& file);

    MarkupSource(MarkupSource&& other) noexcept;
    MarkupSource& operator=(MarkupSource&& other) noexcept;
    MarkupSource(const MarkupSource&) = delete;
    MarkupSource& operator=(const MarkupSource&) = delete;
    ~MarkupSource();

    // The file it was opened from (other threads open their own copy of it to draw its pages).
    const std::filesystem::path& file() const { return m_file; }

    bool needsPassword() const;
    bool authenticate(const std::string& password);
    // How the opened file is protected; for a password-protected one, once it is authenticated.
    OpenedProtection protection() const;

    int pageCount() const;
    // The visible page box (the crop box within the media box) in page space, unturned.
    Rect pageBox(int index) const;
    // The page's /Rotate brought into 0, 90, 180, 270.
    int rotation(int index) const;
    // The page's lines of text, top to bottom as MuPDF reads them, with boxes in page space.
    std::vector<TextLine> textLines(int index) const;
    // The page's form widgets in annotation order, hidden ones included. JavaScript never runs.
    std::vector<FormWidget> widgets(int index) const;
    // The page's own annotations of the kinds the editor makes, as marks with their origin, in
    // annotation order. Hidden and locked ones stay out.
    std::vector<Mark> marks(int index) const;

    // Writes the pages, in order, to `file`, which must not exist. Page labels follow their pages.
    // With `flatten`, only our marks and the form fields are drawn into the pages; links and other
    // annotations stay annotations. A white-out's cover removes what lies under it for good (see
    // removesCoveredContent); where that cannot be done exactly the copy fails with PdfFailure
    // Unsupported, whose detail reads "page N: " and the reason.
    static void writeCopy(const std::vector<CopyPage>& pages, const CopyOptions& options,
                          const std::filesystem::path& file);

private:
    MarkupSource(fz_context* context, pdf_document* document) : m_context(context), m_document(document) {}
    fz_context* m_context = nullptr;
    pdf_document* m_document = nullptr;
    std::filesystem::path m_file;
    int m_access = 0;  // what the last password given opened it as (MuPDF's answer), 0 for none
};

// The appearance content of a mark, drawn in a form whose box is [0 0 width height] of its bounds.
// Exposed for tests; the writer uses it.
std::string markAppearance(const Mark& mark);

}  // namespace quarrix::pdf
