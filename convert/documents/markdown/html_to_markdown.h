// HTML to Markdown without building a document tree: a first pass surveys the page's tables
// (their width, and whether they lay out the page), then a left-to-right pass meets comments,
// tags and text runs, and each writes its Markdown directly.
// HTML is untrusted: both passes are linear in the input, the output grows at most linearly with it
// (list indentation stops deepening past a fixed depth), and no input makes it fail.
#pragma once

#include <string>
#include <string_view>

namespace quarrix::MarkdownOps {

std::string fromHTML(std::string_view html);

}  // namespace quarrix::MarkdownOps
