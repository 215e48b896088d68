// The character set an HTML page declares for itself, found the way browsers find it before they
// read the page: a scan of the page's head for <meta charset="…"> or <meta http-equiv=
// "Content-Type" content="text/html; charset=…">, over the raw bytes (every charset a page may
// declare writes these ASCII characters as ASCII). Comments, and the attributes of other tags,
// are skipped, so "<meta" inside them declares nothing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarrix::MarkdownOps {

// The labels the page's meta elements declare, in page order and lowercased; the first one that
// names a known character set counts, as a browser ignores a label it does not know. The scan
// ends at the head's end (or the body's start), or after 64 KB.
std::vector<std::string> declaredCharsets(std::string_view bytes);

// The character set named by a Content-Type value: "text/html; charset=koi8-r" gives "koi8-r".
std::string charsetOfContentType(std::string_view content);

}  // namespace quarrix::MarkdownOps
