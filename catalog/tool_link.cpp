/*
 * Writes a tool request as a link and reads it back. The writer encodes each value before joining
 * the items, and the reader splits on "&" and "=" before it decodes, so those characters inside a
 * value never act as separators. Reading first collects the decoded items, then picks action,
 * setting and paths from them. A broken escape in any item rejects the whole link, while items
 * with unknown names are ignored.
 */
#include "catalog/tool_link.h"

namespace quarrix {
namespace {

// Plain ASCII ranges keep the answer independent of the locale. Bytes from 0x80 up fail, so a
// UTF-8 "é" (C3 A9) is written as %C3%A9.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Percent-encodes everything but the unreserved characters and "/" (kept for readable paths).
// "+" is encoded too, so readers that take "+" for a space still get the path right.
void appendEncoded(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        // A negative char would make c >> 4 a negative index into hex; as unsigned, each half is 0
        // to 15.
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c) || c == '/') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Nothing for a broken escape ("%zz", a "%" at the end): such a link is malformed.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must exist: in "%4", i + 2 equals the size, so the escape is broken.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%2B" gives 2 * 16 + 11 = 43, a "+". The two digits are skipped below and the loop's own
        // step passes the "%".
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

struct QueryItem {
    std::string name;
    std::optional<std::string> value;  // none when the item has no "="
};

bool isSchemeCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::string ToolLink::url(std::string_view action, const std::optional<std::string>& setting,
                          const std::vector<std::filesystem::path>& paths) {
    std::string link = std::string(scheme) + "://run?action=";
    appendEncoded(link, action);
    if (setting) {
        link += "&setting=";
        appendEncoded(link, *setting);
    }
    for (const auto& path : paths) {
        link += "&path=";
        std::error_code ignored;
        // On a file system error this overload returns an empty path instead of throwing, and
        // parse drops the resulting empty "path" item.
        const auto absolute = path.is_absolute() ? path : std::filesystem::absolute(path, ignored);
        appendEncoded(link, absolute.native());
    }
    return link;
}

std::optional<ToolLink::Request> ToolLink::parse(std::string_view link) {
    const auto colon = link.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i)
        if (!isSchemeCharacter(link[i], i == 0)) return std::nullopt;
    if (link.substr(0, colon) != scheme) return std::nullopt;

    std::string_view rest = link.substr(colon + 1);
    // The fragment goes first, so a "?" behind "#" can't start the query. A "#" within a path
    // arrives as %23 and is not cut.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    const auto question = rest.find('?');
    if (question == std::string_view::npos) return std::nullopt;
    const std::string_view query = rest.substr(question + 1);

    std::vector<QueryItem> items;
    std::size_t start = 0;
    // start may equal the size, so an empty query or a trailing "&" yields one empty item, which
    // is skipped. In "a&b" the items end at 1 and 3, and start = 4 ends the loop.
    while (start <= query.size()) {
        const auto end = std::min(query.find('&', start), query.size());
        const std::string_view item = query.substr(start, end - start);
        start = end + 1;
        if (item.empty()) continue;
        const auto equals = item.find('=');
        // Without "=" the position is npos and the whole item is the name; otherwise only the
        // first "=" splits.
        const auto name = percentDecoded(item.substr(0, equals));
        if (!name) return std::nullopt;
        std::optional<std::string> value;
        if (equals != std::string_view::npos) {
            value = percentDecoded(item.substr(equals + 1));
            if (!value) return std::nullopt;
        }
        items.push_back({std::move(*name), std::move(value)});
    }

    Request request;
    bool hasAction = false;
    bool hasSetting = false;
    for (auto& item : items) {
        if (item.name == "action" && !hasAction) {
            if (!item.value) return std::nullopt;
            request.action = std::move(*item.value);
            hasAction = true;
        } else if (item.name == "setting" && !hasSetting) {
            hasSetting = true;
            request.setting = std::move(item.value);
        } else if (item.name == "path" && item.value) {
            std::filesystem::path path(*item.value);
            // A decoded %00 would cut the path short in system calls that take C strings, and a
            // different file would be opened.
            const bool holdsNul = item.value->find('\0') != std::string::npos;
            if (path.is_absolute() && !holdsNul) request.paths.push_back(std::move(path));
        }
    }
    if (!hasAction) return std::nullopt;
    return request;
}

}  // namespace quarrix
