// Reading a paragraph's inline Markdown for its text, in one pass as CommonMark reads it, so that
// what starts first wins: a code span's backquotes, an automatic link or a tag hide the brackets
// and markers inside them, and a link's brackets end the emphasis inside it. Emphasis, strong
// emphasis and strikethrough markers, code-span backquotes, backslash escapes and HTML tags go;
// a link reads as "text (target)" (a reference link too, when its label is defined), an image
// as its text, an automatic link as its address; entity references are decoded; white space is
// kept as written. Block syntax is not interpreted ("1. x" stays "1. x"). Emphasis follows the
// CommonMark delimiter rules (flanking runs, the rule of three), so "snake_case" and "2 * 3 * 4"
// keep their characters.
#pragma once

#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

class ReferenceLinks;

std::string inlineMarkdownText(std::string_view text, const ReferenceLinks* references = nullptr);

}  // namespace quarrix::MarkdownOps
