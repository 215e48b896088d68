// HTML to Markdown in one left-to-right pass over the text, without building a document tree:
// a small tokenizer meets comments, tags and text runs, and each writes its Markdown directly.
// HTML is untrusted: the pass is linear in the input, the output grows at most linearly with it
// (list indentation stops deepening past a fixed depth), and no input makes it fail.
#pragma once

#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

std::string fromHTML(std::string_view html);

}  // namespace quarrix::MarkdownOps
