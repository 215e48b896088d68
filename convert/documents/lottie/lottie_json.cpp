// Reading animations and the engine's own compact JSON writer.
#include "convert/documents/lottie/lottie_ops.h"

#include "catalog/lottie_error.h"
#include "catalog/tool_error.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace quarrix::LottieOps {

namespace {

// Every walk of the engine recurses once per level; hostile nesting must not exhaust a worker's
// stack. Real animations stay far below this.
constexpr int maximumDepth = 512;

// Counts brackets in the raw text, so depth is known before any tree is built. It does not check
// that brackets match, which is left to the parser.
bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool isInString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isInString) {
            // Skips the escaped character, so that \" does not end the string and brackets after
            // it are not counted by mistake.
            if (c == '\\') ++i;
            else if (c == '"') isInString = false;
        } else if (c == '"') {
            isInString = true;
        } else if (c == '[' || c == '{') {
            // 512 open levels pass; the 513th is refused.
            if (++depth > maximumDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

std::optional<std::string> readWholeFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    // The extra parentheses around the first iterator keep this line from being read as the
    // declaration of a function.
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad()) return std::nullopt;
    return text;
}

void writeNumber(double value, std::string& buffer) {
    // JSON has no spelling for NaN or infinity, and writing one would make the whole document
    // unreadable.
    if (!std::isfinite(value)) {
        buffer += '0';
        return;
    }
    // Enough for either branch: the longest shortest-form double takes 24 characters, so to_chars
    // cannot run out of room and its error code is not tested.
    char digits[32];
    std::to_chars_result result;
    // Below 1e15 a whole double is exact and fits the integer type, so the cast loses nothing:
    // 30.0 is written as "30". Fractions such as 0.5, and whole numbers from 1e15 up, take the
    // other branch.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        // Also turns -0 into "0".
        result = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(value));
    } else {
        result = std::to_chars(digits, digits + sizeof digits, value);
    }
    buffer.append(digits, result.ptr);
}

}  // namespace

std::optional<Json> parse(std::string_view text) {
    // Must come before the parse: write() and the other recursive walks rely on no deeper tree
    // ever leaving this function.
    if (nestsTooDeep(text)) return std::nullopt;
    // With exceptions off, a syntax error yields a discarded value, which the next line turns into
    // none.
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<Json> readJson(const std::filesystem::path& file) {
    const auto text = readWholeFile(file);
    if (!text) return std::nullopt;
    return parse(*text);
}

Json readAnimation(const std::filesystem::path& file) {
    // A file that cannot be opened and one that is not JSON both arrive here as none, and so share
    // one error.
    auto value = readJson(file);
    if (!value) throw ToolError::unreadable(file.filename().string());
    if (!isLottie(*value)) throw LottieError::notLottie();
    return std::move(*value);
}

bool isLottie(const Json& value) {
    if (!value.is_object()) return false;
    const auto layers = value.find("layers");
    return layers != value.end() && layers->is_array() && value.contains("fr") && value.contains("op") &&
           value.contains("w") && value.contains("h");
}

bool isLottieFile(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The name alone decides here and the file is not opened. Any other file is read and parsed in
    // full, whatever its extension.
    if (extension == ".lottie") return true;
    const auto value = readJson(file);
    return value && isLottie(*value);
}

void writeString(std::string_view text, std::string& buffer) {
    static constexpr char hex[] = "0123456789abcdef";
    buffer += '"';
    for (const char c : text) {
        switch (c) {
        case '\t': buffer += "\\t"; break;
        case '\n': buffer += "\\n"; break;
        case '\r': buffer += "\\r"; break;
        case '"': buffer += "\\\""; break;
        case '\\': buffer += "\\\\"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                buffer += "\\u00";
                buffer += hex[(c >> 4) & 0xF];
                buffer += hex[c & 0xF];
            } else {
                // UTF-8 continues unchanged: the parser has checked it.
                buffer += c;
            }
        }
    }
    buffer += '"';
}

// Appends to one buffer shared by all levels of the recursion, so nested values need no strings of
// their own.
void write(const Json& value, std::string& buffer) {
    switch (value.type()) {
    case Json::value_t::boolean: buffer += value.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    // The three number types all go through double, so 30 and 30.0 in a source both come out as
    // "30".
    case Json::value_t::number_float: writeNumber(value.get<double>(), buffer); return;
    case Json::value_t::string: writeString(value.get_ref<const std::string&>(), buffer); return;
    case Json::value_t::array: {
        buffer += '[';
        // The comma goes before every element but the first, so an empty array is "[]" and no
        // comma trails.
        bool isFirst = true;
        for (const auto& element : value) {
            if (!isFirst) buffer += ',';
            isFirst = false;
            write(element, buffer);
        }
        buffer += ']';
        return;
    }
    case Json::value_t::object: {
        buffer += '{';
        bool isFirst = true;
        for (auto member = value.begin(); member != value.end(); ++member) {
            if (!isFirst) buffer += ',';
            isFirst = false;
            writeString(member.key(), buffer);
            buffer += ':';
            write(member.value(), buffer);
        }
        buffer += '}';
        return;
    }
    // Covers null and also the types that have no JSON text, so the output always stays valid.
    default: buffer += "null"; return;
    }
}

std::string serialize(const Json& value) {
    std::string buffer;
    buffer.reserve(65'536);
    write(value, buffer);
    return buffer;
}

}  // namespace quarrix::LottieOps
