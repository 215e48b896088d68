// Styled text as the document readers hand it over: a sequence of runs, each with its text and
// the attributes the Markdown conversion looks at (font traits and size, strikethrough, link),
// plus attributes it deliberately ignores (colour, underline) so that a reader can pass them on
// faithfully. Ranges into styled text are counted in UTF-16 code units, as the readers' stored
// offsets are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix::MarkdownOps {

struct FontTraits {
    double pointSize = 12;
    bool isBold = false;
    bool isItalic = false;
    bool isMonospace = false;
    bool operator==(const FontTraits&) const = default;
};

// Where a paragraph stands in the document's structure. Readers share one style between all the
// runs of a paragraph; the conversion reads it at the paragraph's first run.
struct ParagraphStyle {
    // The lists the paragraph is in, outermost first, each by its marker format: "{decimal}",
    // "{lower-alpha}", "{upper-roman}", "{disc}", "{hyphen}"…
    std::vector<std::string> listMarkerFormats;
    struct Cell {
        std::size_t table = 0;  // tells tables apart within one document
        std::size_t row = 0;
        std::size_t column = 0;
        // A paragraph of a table nested in the cell: its place in that table (deeper tables
        // count as the nested table's cell they stand in).
        struct Nested {
            std::size_t table = 0;
            std::size_t row = 0;
            std::size_t column = 0;
            bool operator==(const Nested&) const = default;
        };
        std::optional<Nested> nested{};
        // Its places in tables nested deeper still, outermost first: a table holding a table
        // lays out the page, and gives them back, one level a time, as it is unwrapped.
        std::vector<Nested> deeper{};
    };
    std::optional<Cell> cell;
    int headerLevel = 0;  // an outline level from 1, or 0
    // Set in a style meant for code ("Source Code", "Preformatted Text"…): the paragraph is a line
    // of a code block, kept as it stands.
    bool isCode = false;
    // A later paragraph of the same list item (OpenDocument marks items; Word numbers paragraphs).
    bool isListContinuation = false;
};

struct StyledRun {
    std::string text;  // UTF-8
    std::optional<FontTraits> font;
    std::optional<std::int64_t> strikethrough;  // a style value; 0 means none
    std::optional<std::string> link;
    std::optional<std::uint32_t> colour;  // ignored by the conversion
    bool isUnderlined = false;            // ignored by the conversion
    std::shared_ptr<const ParagraphStyle> paragraph = nullptr;  // none for a plain paragraph
    // The mark of a footnote or endnote: its number from 1 in `StyledText::notes`. The run's own
    // text is only what stands in for the mark in the plain text.
    std::optional<std::size_t> note{};
};

struct StyledText {
    std::vector<StyledRun> runs;
    // The texts of the footnotes and endnotes, in the order of their marks; their paragraphs end
    // at "\n" like the document's.
    std::vector<StyledText> notes{};

    std::string plainText() const {
        std::string text;
        for (const auto& run : runs) text += run.text;
        return text;
    }
};

// What a reader may hold of one document's styled text. A document's text costs a few times its
// characters in memory once styled (each run and paragraph carries its attributes), so a small
// file that unpacks to a great deal of text, or to very many empty paragraphs, is refused before
// it can exhaust memory; several files are converted side by side.
class StyledTextTooLarge : public std::runtime_error {
public:
    StyledTextTooLarge() : std::runtime_error("styled text over its limit") {}
};

class StyledTextBudget {
public:
    static constexpr std::size_t maximumBytes = std::size_t{256} << 20;

    // Throws StyledTextTooLarge once the bytes held pass the maximum.
    void add(std::size_t bytes) {
        m_bytes += bytes;
        if (m_bytes > maximumBytes) throw StyledTextTooLarge();
    }
    void add(const StyledRun& run) {
        add(sizeof(StyledRun) + run.text.capacity() + (run.link ? run.link->capacity() : 0));
    }

private:
    std::size_t m_bytes = 0;
};

// A range of styled text in UTF-16 code units.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;
};

// The part of a run's attributes that Markdown can express.
struct InlineStyle {
    bool isBold = false;
    bool isItalic = false;
    bool isCode = false;
    bool isStruck = false;
    std::optional<std::string> link;
    bool operator==(const InlineStyle&) const = default;

    static InlineStyle of(const StyledRun& run);
};

// Text that a Markdown reader would take for markup ("\", "*", "_", "`", "[", "<" before a tag
// name…) behind a backslash; not at a line's start.
std::string escape(std::string_view text);

// One paragraph or line of styled text as inline Markdown: runs of one style merged, emphasis,
// strike and link markers placed inside the run's surrounding blanks, text escaped (at the
// paragraph's start and after each line break also what would open a block: "#", ">", "-", "1."),
// code runs as code spans, note marks as "[^n]", line separators written as hard line breaks, and
// the result trimmed.
std::string inlineMarkdown(const StyledText& text, TextRange range);

// The font size that covers most of the text, to the nearest half point; 12 without any font.
double bodyFontSize(const StyledText& text);

// The heading level that text set in `size` takes in a document whose body is `bodySize`: 1 from
// 1.75 times the body, 2 from 1.4 times, 3 from 1.15 times; 0 below that, for text of over 200
// UTF-16 units, or without a body size.
int headingLevelBySize(std::string_view text, double size, double bodySize);

}  // namespace quarrix::MarkdownOps
