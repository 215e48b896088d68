/*
 * Checks which character sets an HTML page declares in its meta tags. The names come back in the
 * order of the page and in lower case, and an empty list means that nothing was declared.
 */
#include "convert/documents/markdown/html_charset.h"

#include <gtest/gtest.h>

namespace quarrix::MarkdownOps {
namespace {

TEST(HtmlCharset, DeclarationsAsBrowsersFindThem) {
    struct Case {
        const char* name;
        std::string html;
        std::vector<std::string> expected;
    };
    // A declaration counts only as a real tag in the head: one in a comment, in another tag's
    // attribute, after the head's end or in the body is ignored. A content attribute needs
    // http-equiv beside it. Names are not mapped to a canonical form, so cp1251 stays cp1251.
    const Case cases[] = {
        {"meta charset", "<meta charset=\"KOI8-R\">", {"koi8-r"}},
        {"bare and single-quoted values", "<meta charset=euc-kr><meta charset='gbk'>", {"euc-kr", "gbk"}},
        {"http-equiv in capitals", "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; Charset=Shift_JIS\">", {"shift_jis"}},
        {"content without http-equiv declares nothing", "<meta content=\"text/html; charset=koi8-r\">", {}},
        {"content quoting its charset", "<meta http-equiv=content-type content='text/html;charset=\"iso-8859-2\"'>", {"iso-8859-2"}},
        {"after a long comment", "<!--" + std::string(3000, 'x') + "--><title>T</title><meta charset=koi8-r>", {"koi8-r"}},
        {"inside a comment", "<!-- <meta charset=koi8-r> --><p>", {}},
        {"inside another tag's attribute", "<img alt=\"<meta charset=koi8-r>\"><meta charset=cp1251>", {"cp1251"}},
        {"not past the head", "<head></head><meta charset=koi8-r>", {}},
        {"not in the body", "<body><meta charset=koi8-r>", {}},
        {"meta of another name", "<metadata charset=koi8-r>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(declaredCharsets(c.html), c.expected);
    }
}

}  // namespace
}  // namespace quarrix::MarkdownOps
