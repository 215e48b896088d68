// What a reader sees of Markdown: the text rendered by cmark-gfm with its table extension (raw
// HTML passed through), as one line per block — "h2: Title", "p: text", "li: item", "head: A | B"
// and "row: 1 | 2" for a table, "pre: code" with the code's own line feeds, "quote:" before a
// quote's blocks — with links as "[text](target)". Tests compare this rather than the Markdown
// itself, so that they check what the Markdown shows.
#pragma once

#include "support/shell.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quarrix::testing {

namespace rendered_detail {

inline std::string decoded(std::string_view text) {
    std::string out;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '&') {
            out += text[index];
            continue;
        }
        const auto end = text.find(';', index);
        const std::string_view name = text.substr(index + 1, end - index - 1);
        out += name == "lt" ? "<" : name == "gt" ? ">" : name == "amp" ? "&" : name == "quot" ? "\"" : "?";
        index = end;
    }
    return out;
}

// The blocks of cmark-gfm's HTML, which is regular enough to walk tag by tag.
inline std::string blocksOf(std::string_view html) {
    std::string out, line;
    bool isInPre = false, isInHead = false, isRowOpen = false;
    int cells = 0;
    std::vector<std::string> links;
    const auto endLine = [&] {
        std::string trimmed = line;
        if (!isInPre) {
            std::string collapsed;
            for (const char c : trimmed)
                if (!(c == ' ' && (collapsed.empty() || collapsed.back() == ' '))) collapsed += c == '\n' ? ' ' : c;
            while (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
            trimmed = collapsed;
        }
        if (trimmed == "li:" || trimmed == "li: ") out += "li:\n";  // an item opening with a block
        else if (!trimmed.empty() && !trimmed.ends_with(": ") && !trimmed.ends_with(":")) out += trimmed + "\n";
        line.clear();
    };
    const auto begin = [&](std::string_view label) {
        endLine();
        line = std::string(label) + ": ";
    };
    for (std::size_t at = 0; at < html.size();) {
        if (html[at] != '<') {
            const auto end = html.find('<', at);
            const auto text = decoded(html.substr(at, end - at));
            if (isInPre || text.find_first_not_of(" \n") != std::string::npos) line += text;
            at = end == std::string_view::npos ? html.size() : end;
            continue;
        }
        const auto close = html.find('>', at);
        const std::string_view tag = html.substr(at + 1, close - at - 1);
        at = close + 1;
        const bool isClosing = tag.starts_with('/');
        std::string name(tag.substr(isClosing ? 1 : 0, tag.find_first_of(" />", isClosing ? 1 : 0) - (isClosing ? 1 : 0)));
        if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6') {
            isClosing ? endLine() : begin(name);
        } else if (name == "p") {
            // A paragraph right inside an item or a cell is its text.
            if (!isClosing && !(line.ends_with(": ") && line != "quote: ")) begin("p");
            else if (isClosing && !isRowOpen) endLine();
        } else if (name == "li") {
            isClosing ? endLine() : begin("li");
        } else if (name == "blockquote" && !isClosing) {
            begin("quote");
            out += "quote:\n";
            line.clear();
        } else if (name == "pre") {
            if (isClosing) {
                while (line.ends_with('\n')) line.pop_back();
                endLine();
                isInPre = false;
            } else {
                begin("pre");
                isInPre = true;
            }
        } else if (name == "thead" || name == "tbody") {
            isInHead = name == "thead" && !isClosing;
        } else if (name == "tr") {
            if (isClosing) {
                isRowOpen = false;
                endLine();
            } else {
                begin(isInHead ? "head" : "row");
                isRowOpen = true;
                cells = 0;
            }
        } else if ((name == "td" || name == "th") && !isClosing) {
            if (cells++ > 0) line += " | ";
        } else if (name == "a" && !isInPre) {
            if (isClosing) {
                line += "](" + (links.empty() ? std::string() : links.back()) + ")";
                if (!links.empty()) links.pop_back();
            } else {
                const auto start = tag.find("href=\"");
                links.push_back(start == std::string_view::npos
                                    ? std::string()
                                    : decoded(tag.substr(start + 6, tag.find('"', start + 6) - start - 6)));
                line += "[";
            }
        } else if (name == "br") {
            line += isInPre ? "\n" : " ";
        }
    }
    endLine();
    return out;
}

}  // namespace rendered_detail

// The blocks a reader sees in `markdown`, one per line.
inline std::string renderedBlocks(const std::string& markdown) {
    TempFolder folder;
    const auto file = folder.file("page.md", markdown);
    // Raw HTML passes, as a viewer such as GitHub's shows the "<br>" that parts a table cell's lines.
    const std::string html = commandOutput("cmark-gfm --unsafe -e table " + quoted(file) + " 2>/dev/null");
    if (html.empty() && !markdown.empty()) ADD_FAILURE() << "cmark-gfm gave nothing (apt-get install cmark-gfm)";
    return rendered_detail::blocksOf(html);
}

}  // namespace quarrix::testing
