/*
 * Builds Markdown in one growing string, m_out, while a stack of open quotes and list items
 * decides what stands in front of each line. Whatever starts a line goes through writeMarkers,
 * which first writes a blank line still owed and then the prefix of the current stack. Two flags
 * carry the state between calls: whether the prefix is written, and whether text follows it. Calls
 * that end a line clear both, and finish trims the ends once everything is written.
 */
#include "convert/documents/markdown/markdown_writer.h"

#include <algorithm>

namespace quarrix::MarkdownOps {

void MarkdownWriter::openQuote() {
    // The parent counts as filled as soon as a child opens, so closing the parent later does not
    // write its marker on an extra line.
    if (!m_containers.empty()) m_containers.back().hasContent = true;
    m_containers.push_back({true, {}, true, false});
}

void MarkdownWriter::openItem(std::string marker) {
    if (!m_containers.empty()) m_containers.back().hasContent = true;
    m_containers.push_back({false, std::move(marker), false, false});
}

void MarkdownWriter::closeTo(std::size_t depth) {
    while (m_containers.size() > depth) {
        // With a quote and an empty "- " item open, this writes "> -" as a line. When a line is
        // already open its markers stand there, and no second line is made.
        if (!m_containers.back().hasContent && !m_isLineOpen) {
            // An empty item ("-") or quote (">") still stands as a line of its own.
            writeMarkers();
            while (!m_out.empty() && m_out.back() == ' ') m_out.pop_back();
            m_out += '\n';
            m_isLineOpen = false;
            m_hasLineContent = false;
        }
        m_containers.pop_back();
    }
    // A blank line asked for inside a closed container separated nothing there: whoever writes
    // next decides whether one stands between the container and what follows.
    if (m_blankLineDepth > m_containers.size()) m_hasBlankLine = false;
}

std::size_t MarkdownWriter::indentColumns() const {
    std::size_t columns = 0;
    const std::size_t marked = std::min(m_containers.size(), maximumMarkedDepth);
    for (std::size_t index = 0; index < marked; ++index) {
        // A quote around an item marked "12. " gives 2 + 4 = 6 columns.
        columns += m_containers[index].isQuote ? 2 : m_containers[index].marker.size();
    }
    return columns;
}

bool MarkdownWriter::isInnermostEmpty() const { return !m_containers.empty() && !m_containers.back().hasContent; }

void MarkdownWriter::writeMarkers() {
    if (m_hasBlankLine) {
        // The blank line asked for earlier, with the markers of the containers it separates in:
        // a quote closed since then no longer marks it, so two quotes in a row stay two.
        m_out += markers(m_blankLineDepth, LineKind::Blank);
        m_out += '\n';
        m_hasBlankLine = false;
    }
    const std::size_t marked = std::min(m_containers.size(), maximumMarkedDepth);
    for (std::size_t index = 0; index < marked; ++index) {
        // Held by reference because the first line of an item must record that its marker is out:
        // "- " is written once, and later lines get two spaces.
        Container& container = m_containers[index];
        if (container.isQuote) {
            m_out += "> ";
        } else if (container.isMarkerWritten) {
            m_out.append(container.marker.size(), ' ');
        } else {
            m_out += container.marker;
            container.isMarkerWritten = true;
        }
    }
    // Each container's parent was given content when the container opened.
    if (!m_containers.empty()) m_containers.back().hasContent = true;
    m_isLineOpen = true;
}

std::string MarkdownWriter::markers(std::size_t depth, LineKind kind) const {
    std::string markers;
    const std::size_t marked = std::min({depth, m_containers.size(), maximumMarkedDepth});
    for (std::size_t index = 0; index < marked; ++index) {
        markers += m_containers[index].isQuote ? "> " : std::string(m_containers[index].marker.size(), ' ');
    }
    if (kind == LineKind::Blank) {
        while (!markers.empty() && markers.back() == ' ') markers.pop_back();
    }
    return markers;
}

void MarkdownWriter::openLine() {
    if (!m_isLineOpen) writeMarkers();
}

void MarkdownWriter::write(std::string_view text) {
    // Empty text must not open a line, or bare markers would be left behind.
    if (text.empty()) return;
    openLine();
    m_out += text;
    m_hasLineContent = true;
}

void MarkdownWriter::newline() {
    // A line with only markers stays open, so text that follows a fresh "- " lands beside the
    // marker and not below it.
    if (!m_hasLineContent) return;
    while (!m_out.empty() && m_out.back() == ' ') m_out.pop_back();
    m_out += '\n';
    m_isLineOpen = false;
    m_hasLineContent = false;
}

void MarkdownWriter::blankLine() {
    newline();
    if (m_out.empty() || isInnermostEmpty() || m_isLineOpen) return;
    // Repeated requests before the next line still give one blank line, marked for the outermost
    // depth that asked.
    m_blankLineDepth = m_hasBlankLine ? std::min(m_blankLineDepth, m_containers.size()) : m_containers.size();
    m_hasBlankLine = true;
}

void MarkdownWriter::hardBreak() {
    openLine();
    // Blanks are cut only after text, so that exactly two remain; on a line of markers alone the
    // cut would eat the marker's own space.
    if (m_hasLineContent) {
        while (!m_out.empty() && m_out.back() == ' ') m_out.pop_back();
    }
    m_out += "  \n";
    m_isLineOpen = false;
    m_hasLineContent = false;
}

void MarkdownWriter::verbatimLine(std::string_view text) {
    newline();
    openLine();
    if (text.empty()) {
        while (!m_out.empty() && m_out.back() == ' ') m_out.pop_back();
    }
    m_out += text;
    m_out += '\n';
    m_isLineOpen = false;
    m_hasLineContent = false;
}

void MarkdownWriter::eraseLineFrom(std::size_t position) {
    if (position < m_out.size()) m_out.resize(position);
    // The line stays open, so the next write goes on after the existing markers and does not
    // repeat them.
    m_hasLineContent = false;
}

std::string MarkdownWriter::finish() {
    newline();
    const auto end = m_out.find_last_not_of(" \t\n");
    if (end == std::string::npos) return {};
    // Only line feeds are skipped at the front, because leading spaces may be the first line's
    // indentation.
    std::size_t begin = 0;
    while (begin < m_out.size() && m_out[begin] == '\n') ++begin;
    std::string result = m_out.substr(begin, end + 1 - begin);
    result += '\n';
    return result;
}

}  // namespace quarrix::MarkdownOps
