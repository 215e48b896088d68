// Markdown text written line by line inside nested containers — block quotes and list items —
// so that every line carries the markers of the containers it stands in: "> " for each quote,
// a list item's marker on the item's first line and as many spaces as the marker is wide on
// every later one. Blank lines between blocks keep the quote markers, so a quote of several
// paragraphs stays one quote. The HTML converter drives it; it knows no HTML.
//
// Output stays linear in what is written: past a fixed depth, deeper containers add no markers
// (a page of unclosed <blockquote> or <ul> tags would otherwise repeat an ever longer prefix on
// every line).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix::MarkdownOps {

class MarkdownWriter {
public:
    // Containers deeper than this are still tracked but write no markers.
    static constexpr std::size_t maximumMarkedDepth = 32;

    void openQuote();
    // `marker` is the item's first-line marker with its trailing space ("- ", "12. "); later
    // lines of the item are indented by its width.
    void openItem(std::string marker);
    std::size_t depth() const { return m_containers.size(); }
    // Closes the innermost containers until `depth` remain. An item or quote closed before any
    // line was written in it still writes its marker alone on a line. A blank line asked for
    // inside the closed containers is dropped.
    void closeTo(std::size_t depth);
    // The width of the markers in front of a line's text, in columns.
    std::size_t indentColumns() const;
    // Whether the innermost container's first line is still to come (its marker not yet written).
    bool isInnermostEmpty() const;
    bool isInnermostQuote() const { return !m_containers.empty() && m_containers.back().isQuote; }

    // Appends text that holds no line feed, writing the line's markers first when the line has
    // none yet.
    void write(std::string_view text);
    // Writes the line's markers when it has none yet, so that a position taken now is inside the
    // line (a code span's start, say).
    void openLine();
    // True while nothing but markers stands on the current line.
    bool isAtLineStart() const { return !m_hasLineContent; }
    // Ends the current line when it has text; trailing spaces are dropped.
    void newline();
    // Ends the current line and leaves one blank line before the next one, unless the output or
    // the innermost container is still empty.
    void blankLine();
    // A hard line break: two spaces and a line feed, which no clean-up removes.
    void hardBreak();
    // A whole line written as it stands (a line of code): markers, the text, a line feed.
    void verbatimLine(std::string_view text);

    // Takes back what the current line holds from `position` on, which must lie past the line's
    // markers: the line is left as if only its markers had been written.
    void eraseLineFrom(std::size_t position);

    // The text so far, for edits at the end of the current line (wrapping a code span in its
    // backquotes, moving blanks out of emphasis).
    std::string& text() { return m_out; }
    char lastCharacter() const { return m_out.empty() ? '\0' : m_out.back(); }

    // The finished text: without blank lines at either end, with one final line feed.
    std::string finish();

private:
    struct Container {
        bool isQuote = false;
        std::string marker;        // items only
        bool isMarkerWritten = false;
        bool hasContent = false;
    };

    enum class LineKind { Text, Blank };
    void writeMarkers();
    // The markers of the outermost `depth` containers as a later line shows them; a blank line's
    // without their trailing spaces.
    std::string markers(std::size_t depth, LineKind kind) const;

    std::string m_out;
    std::vector<Container> m_containers;
    bool m_isLineOpen = false;      // the current line's markers are written
    bool m_hasLineContent = false;  // and something after them
    // A blank line is written only once the next line comes, so that one asked for at the end of
    // a container is written outside it, or not at all at the end of the text.
    bool m_hasBlankLine = false;
    std::size_t m_blankLineDepth = 0;
};

}  // namespace quarrix::MarkdownOps
