/*
 * Turns a command line into one processing job and prints its outcome. parse() looks arguments up
 * in a table whose handlers write straight into the options, gathers the rest as paths and clamps
 * the options last. run() calls it, reports missing paths, expands the others to files, hands them
 * to Processor::run and prints a line for each result. Results and most complaints go to standard
 * output, progress and password-file errors to standard error. A mistake in the command travels as
 * a UsageError, which run() turns into an exit status.
 */
#include "engine/cli.h"

#include "catalog/option_enums.h"
#include "catalog/tool_error.h"
#include "engine/file_collector.h"
#include "engine/interrupt_watch.h"
#include "engine/processor.h"
#include "engine/progress_printer.h"
#include "platform/fs/file_system.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string_view>

namespace quarrix {

namespace {

// What a handler may touch: the options being filled and the stream that stands for standard
// input. Both are references, so a Context must not outlive the command that parse() is building.
struct Context {
    ToolOptions& options;
    std::istream& input;
};

using Handler = void (*)(Context&, const std::string& value);

// Each option is declared once: the parser and the usage text both read this table, in the
// order the usage lists them.
struct OptionSpec {
    // Compared with the whole argument, so "--size=100" matches no entry; a value is a separate
    // argument.
    std::string_view name;
    std::string_view usageName;  // the option as the usage shows it, with its value
    std::string_view help;
    // Tells parse() whether to consume the next argument. A handler without a value is called with
    // an empty string.
    bool takesValue;
    Handler apply;
};

[[noreturn]] void fail(const std::string& message) { throw Cli::UsageError(message, Cli::UsageError::Usage::Show); }

std::string unknownOption(std::string_view argument) {
    return "Unknown option “" + std::string(argument) + "”. Put -- before a file whose name starts with -.";
}

// "An optional sign and digits only, within 64 bits", read the same way in every locale.
std::optional<std::int64_t> parseInteger(std::string_view text) {
    bool isNegative = false;
    // The sign is taken off by hand because from_chars accepts no sign for an unsigned type, and a
    // plus for none at all.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        isNegative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Also refuses an empty text, a lone sign and a second sign, as in "+-5".
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // The negative side reaches one further than the positive. "-9223372036854775808" is accepted,
    // and returned as INT64_MIN directly because its magnitude doesn't fit the signed type before
    // negation; the same digits without the minus are refused.
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX);
    if (isNegative) {
        if (magnitude > limit + 1) return std::nullopt;
        return magnitude == limit + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > limit) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

// A finite decimal number; "nan" and "inf" are no quality.
std::optional<double> parseDecimal(std::string_view text) {
    // from_chars reads a minus but not a plus, so one plus is dropped here and a second one is
    // refused below. The whole text must be used up: "0.8" passes, "0.8x" doesn't.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Text that is no integer quietly becomes the fallback, so "--dpi abc" means 150. Nothing is
// checked against a range here; parse() clamps the options once all of them are applied.
template <class Field>
void setInteger(Field& field, const std::string& value, std::int64_t fallback) {
    field = static_cast<Field>(parseInteger(value).value_or(fallback));
}

// Longer than any password a person types; reading stops here, so /dev/zero or a huge file
// can't fill the memory.
constexpr std::size_t maximumPasswordBytes = 1024;

// Goes to standard error and leaves the usage text out, unlike fail(), which asks for it.
[[noreturn]] void failPasswordFile(const std::string& message) {
    throw Cli::UsageError(message, Cli::UsageError::Usage::Omit, Cli::UsageError::Stream::Error);
}

// Why a password file can't be used, in the system's words: "(No such file or directory)",
// "(Is a directory)", "(Permission denied)".
std::string unreadablePasswordFile(const std::string& path, int errorNumber) {
    return "Can't read the password file " + path + " (" + std::strerror(errorNumber) + ")";
}

// The first line of `stream`. A file that can't be read, holds no password or holds one over
// the cap is a mistake in the command, never a run that skips every PDF.
std::string readPasswordLine(std::istream& stream, const std::string& source) {
    // The loop takes up to 1025 bytes, one over the cap. That extra byte is how a password of
    // exactly 1024 is told from a longer one without reading on.
    std::string line;
    char c = 0;
    while (line.size() <= maximumPasswordBytes && stream.get(c) && c != '\n') line += c;
    // Only a real read error sets bad(); reaching the end of the file doesn't, so a last line
    // without a line break is still a password.
    if (stream.bad()) failPasswordFile("Can't read the password file " + source);
    // Done before the length check: 1024 bytes followed by "\r\n" fill the line to 1025, and
    // dropping the "\r" brings it back within the cap.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > maximumPasswordBytes) failPasswordFile("The password in " + source + " is longer than 1 KiB");
    if (line.empty()) failPasswordFile("No password in " + source);
    return line;
}

// Handlers run in the order of the command line, so a later option wins where two set the same
// field: after "--size 800 --percent 50" the resize mode is Percent. Some handlers refuse a word
// they don't know through fail(), others fall back to a default; a new entry has to choose one.
const OptionSpec optionTable[] = {
    {"--format", "--format <png|jpg|heic|webp|tiff|gif|bmp>", "convert / compress / pdf-to-images output format", true,
     [](Context& c, const std::string& v) {
         // A command runs one tool, so one format can fill the fields of all three tools that take
         // it.
         const auto format = fromCliName<ImageFormat>(v);
         if (!format) fail("Unknown format");
         c.options.convertFormat = c.options.compressFormat = c.options.renderFormat = *format;
     }},
    {"--quality", "--quality <0-1>", "lossy quality (convert, compress, compress-video)", true,
     [](Context& c, const std::string& v) {
         // Unreadable text gives 0.8; a number is stored as typed and left to the clamping in
         // parse().
         const double quality = parseDecimal(v).value_or(0.8);
         c.options.convertQuality = c.options.compressQuality = c.options.videoQuality = quality;
     }},
    {"--size", "--size <px>", "resize longest side, or compress size limit", true,
     [](Context& c, const std::string& v) {
         // Sets the resize mode and the compress limit together, since the handler isn't told
         // which tool was chosen.
         c.options.resizeMode = ResizeMode::LongestSide;
         setInteger(c.options.resizePixels, v, 1920);
         setInteger(c.options.compressMaxSide, v, 1920);
     }},
    {"--percent", "--percent <n>", "resize by percentage", true,
     [](Context& c, const std::string& v) {
         c.options.resizeMode = ResizeMode::Percent;
         setInteger(c.options.resizePercent, v, 50);
     }},
    {"--bg", "--bg <transparent|white|black>", "remove-bg fill", true,
     [](Context& c, const std::string& v) {
         // An unknown fill counts as transparent, not as a mistake.
         c.options.bgFill = fromRawValue<BackgroundFill>(v).value_or(BackgroundFill::Transparent);
     }},
    {"--crop", "--crop", "remove-bg: crop to the subject", false,
     [](Context& c, const std::string&) { c.options.bgCropToSubject = true; }},
    {"--rotate", "--rotate <left|right|180|flipH|flipV>", "rotate action", true,
     [](Context& c, const std::string& v) {
         // Anything outside the four words tested, "right" included, turns the picture right.
         c.options.transform = v == "left"    ? TransformAction::RotateLeft
                               : v == "180"   ? TransformAction::Rotate180
                               : v == "flipH" ? TransformAction::FlipHorizontal
                               : v == "flipV" ? TransformAction::FlipVertical
                                              : TransformAction::RotateRight;
     }},
    {"--page", "--page <fit|a4|letter>", "images-to-pdf page size", true,
     [](Context& c, const std::string& v) {
         // "a4" isn't tested for: it is what any word other than "fit" and "letter" gives.
         c.options.pdfPageSize = v == "fit" ? PDFPageSize::FitImage : v == "letter" ? PDFPageSize::Letter : PDFPageSize::A4;
     }},
    {"--no-margins", "--no-margins", "images-to-pdf without margins", false,
     [](Context& c, const std::string&) { c.options.pdfMargins = false; }},
    {"--one-per-image", "--one-per-image", "images-to-pdf: one PDF per image", false,
     [](Context& c, const std::string&) { c.options.pdfOnePerImage = true; }},
    {"--ocr", "--ocr", "images-to-pdf: make the PDF text searchable", false,
     [](Context& c, const std::string&) { c.options.pdfOCR = true; }},
    {"--pdf-rotate", "--pdf-rotate <left|right|180>", "rotate-pdf direction", true,
     [](Context& c, const std::string& v) {
         c.options.pdfRotate = v == "left"  ? TransformAction::RotateLeft
                               : v == "180" ? TransformAction::Rotate180
                                            : TransformAction::RotateRight;
     }},
    // Arguments are visible to every local user (ps, /proc); the file form keeps the password
    // out of them.
    {"--password", "--password <password>", "protect-pdf password (visible to other local users)", true,
     [](Context& c, const std::string& v) { c.options.pdfPassword = v; }},
    {"--password-file", "--password-file <path>", "protect-pdf password: first line of a file (- for stdin)", true,
     [](Context& c, const std::string& v) {
         if (v == "-") {
             c.options.pdfPassword = readPasswordLine(c.input, "standard input");
             return;
         }
         // A folder opens as a stream and only fails on reading; name the mistake at once.
         const fs::ItemInfo item = fs::itemInfo(v);
         const int problem = !item.exists ? item.errorNumber : item.isFolder ? EISDIR : 0;
         if (problem) failPasswordFile(unreadablePasswordFile(v, problem));
         // Cleared first, so that an error left over from an earlier call isn't blamed on this
         // file. If opening fails without setting it, the message falls back to "Permission
         // denied".
         errno = 0;
         std::ifstream file(v, std::ios::binary);
         if (!file) failPasswordFile(unreadablePasswordFile(v, errno ? errno : EACCES));
         c.options.pdfPassword = readPasswordLine(file, v);
     }},
    {"--dpi", "--dpi <n>", "pdf-to-images resolution", true,
     [](Context& c, const std::string& v) { setInteger(c.options.renderDPI, v, 150); }},
    {"--precision", "--precision <1-3>", "optimize-lottie decimal places", true,
     [](Context& c, const std::string& v) { setInteger(c.options.lottiePrecision, v, 2); }},
    {"--strip-names", "--strip-names", "optimize-lottie: remove layer names", false,
     [](Context& c, const std::string&) { c.options.lottieStripNames = true; }},
    {"--keep-images", "--keep-images", "optimize-lottie: don't recompress embedded images", false,
     [](Context& c, const std::string&) { c.options.lottieCompressImages = false; }},
    {"--colors", "--colors <n>", "vectorize colours", true,
     [](Context& c, const std::string& v) { setInteger(c.options.vectorColors, v, 6); }},
    {"--detail", "--detail <low|medium|high>", "vectorize detail", true,
     [](Context& c, const std::string& v) {
         c.options.vectorDetail = fromRawValue<VectorDetail>(v).value_or(VectorDetail::Medium);
     }},
    {"--keep-background", "--keep-background", "vectorize: trace the background too", false,
     [](Context& c, const std::string&) { c.options.vectorDropBackground = false; }},
    {"--svg-format", "--svg-format <png|pdf>", "export-svg output", true,
     [](Context& c, const std::string& v) {
         c.options.svgFormat = v == "pdf" ? SVGExportFormat::Pdf : SVGExportFormat::Png;
     }},
    {"--scale", "--scale <1-4>", "export-svg PNG scale", true,
     [](Context& c, const std::string& v) { setInteger(c.options.svgScale, v, 2); }},
    {"--fps", "--fps <n>", "video-to-gif frame rate", true,
     [](Context& c, const std::string& v) { setInteger(c.options.gifFPS, v, 15); }},
    {"--width", "--width <px>", "video-to-gif width", true,
     [](Context& c, const std::string& v) { setInteger(c.options.gifWidth, v, 480); }},
    {"--preset", "--preset <smaller|balanced|high>", "compress-video preset (default balanced)", true,
     [](Context& c, const std::string& v) {
         const auto preset = fromRawValue<VideoPreset>(v);
         // Custom is a value of the enum too, but it is what --resolution sets by itself; asked
         // for by name, it is refused like an unknown word.
         if (!preset || *preset == VideoPreset::Custom) fail("Unknown preset");
         c.options.applyVideoPreset(*preset);
     }},
    {"--resolution", "--resolution <original|2160|1080|720|480>", "compress-video: largest size (shorter side)", true,
     [](Context& c, const std::string& v) {
         // The raw values carry a "p" that the user doesn't type: "1080" is looked up as "p1080",
         // while "original" is looked up as it stands.
         const auto resolution = fromRawValue<VideoResolution>(v == "original" ? v : "p" + v);
         if (!resolution) fail("Unknown resolution");
         c.options.videoResolution = *resolution;
         // A resolution given by itself means the settings no longer go by a named preset.
         c.options.videoPreset = VideoPreset::Custom;
     }},
    {"--codec", "--codec <h264|hevc>", "compress-video codec (default h264)", true,
     [](Context& c, const std::string& v) {
         const auto codec = fromRawValue<VideoCodec>(v);
         if (!codec) fail("Unknown codec");
         c.options.videoCodec = *codec;
     }},
    {"--no-audio", "--no-audio", "compress-video: leave the sound out", false,
     [](Context& c, const std::string&) { c.options.videoKeepAudio = false; }},
    {"--audio-format", "--audio-format <mp3|m4a|wav|aiff|flac>", "convert-audio output (default mp3)", true,
     [](Context& c, const std::string& v) {
         const auto format = fromRawValue<AudioFormat>(v);
         if (!format) fail("Unknown audio format");
         c.options.audioFormat = *format;
     }},
    {"--bitrate", "--bitrate <128|192|256|320>", "MP3 / AAC quality in kbps (default 192)", true,
     [](Context& c, const std::string& v) {
         const auto bitrate = parseInteger(v);
         const auto& allowed = audioBitrates();
         // audioBitrates() decides what is accepted; the message and the usage text spell the
         // numbers out, so all three must change together. Here a bad value stops the command
         // instead of falling back.
         if (!bitrate || std::find(allowed.begin(), allowed.end(), *bitrate) == allowed.end())
             fail("Bitrate must be 128, 192, 256 or 320");
         c.options.audioBitrate = static_cast<decltype(c.options.audioBitrate)>(*bitrate);
     }},
    {"--mp4-codec", "--mp4-codec <h264|hevc>", "video-to-mp4: codec when a video must be re-encoded", true,
     [](Context& c, const std::string& v) {
         const auto codec = fromRawValue<VideoCodec>(v);
         if (!codec) fail("Unknown codec");
         c.options.mp4Codec = *codec;
     }},
    {"--picture", "--picture <cover|none|path to image>", "audio-to-mp4 picture (default: the cover art, or black)", true,
     [](Context& c, const std::string& v) {
         // The two words are taken before any path, so a picture file named "none" has to be given
         // as "./none".
         if (v == "cover") {
             c.options.audioVideoPicture = AudioVideoPicture::CoverArt;
         } else if (v == "none") {
             c.options.audioVideoPicture = AudioVideoPicture::None;
         } else {
             c.options.audioVideoPicture = AudioVideoPicture::ChosenImage;
             c.options.audioVideoImagePath = fs::standardized(v).string();
         }
     }},
    {"--out", "--out <folder>", "save everything into this folder", true,
     [](Context& c, const std::string& v) {
         c.options.outputLocation = OutputLocation::Custom;
         c.options.customOutputPath = fs::standardized(v).string();
     }},
    {"--no-recursive", "--no-recursive", "don't descend into subfolders", false,
     [](Context& c, const std::string&) { c.options.includeSubfolders = false; }},
};

// Exact and case-sensitive. The pointer leads into the static table and stays valid; nullptr tells
// parse() that the argument is no option.
const OptionSpec* findOption(std::string_view name) {
    for (const auto& option : optionTable)
        if (option.name == name) return &option;
    return nullptr;
}

// A name may hold a line break or another control character; shown raw it would split or
// garble its result line, so such characters are written as escapes ("\n", "\x1b").
std::string printable(std::string text) {
    // The byte is compared unsigned. Where char is signed, the bytes of an accented letter or of
    // "→" would be negative, count as below 0x20 and be escaped.
    const auto isControl = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    };
    // Almost every line has nothing to escape: it goes out as it is.
    if (std::none_of(text.begin(), text.end(), isControl)) return text;
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f) {
            result += c;
            continue;
        }
        switch (c) {
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        default: {
            // Each half of the byte picks one digit: for 0x7f, 7 and 15 give "\x7f". Two digits
            // are written even for small values, so 0x01 becomes "\x01".
            constexpr char digits[] = "0123456789abcdef";
            result += "\\x";
            result += digits[byte >> 4];
            result += digits[byte & 0xf];
        }
        }
    }
    return result;
}

// mark + name + ": " + message, made in one allocation.
std::string joined(std::string_view mark, std::string_view name, std::string_view message) {
    std::string line;
    line.reserve(mark.size() + name.size() + 2 + message.size());
    line += mark;
    line += name;
    line += ": ";
    line += message;
    return line;
}

// Gives raw text: names, paths and messages may still hold control characters, which run() escapes
// over the finished line. A done result lists its outputs separated by commas, with the message in
// brackets if there is one; the other two fall back to a fixed word.
std::string resultLineNamed(const ItemResult& result, std::string_view name) {
    switch (result.status) {
    case ItemResult::Status::Done: {
        std::string line = "✓ ";
        line += name;
        line += " → ";
        for (std::size_t i = 0; i < result.outputs.size(); ++i) {
            if (i) line += ", ";
            line += result.outputs[i].string();
        }
        if (result.message) line += "  (" + *result.message + ")";
        return line;
    }
    case ItemResult::Status::Skipped:
        return joined("– ", name, result.message ? std::string_view(*result.message) : "skipped");
    case ItemResult::Status::Failed:
        return joined("✗ ", name, result.message ? std::string_view(*result.message) : "failed");
    }
    return std::string(name);
}

// How a result line names its source: below a folder given on the command line, the path from
// that folder ("2019/p00.png" for scans/2019/p00.png), so that files of one name in different
// subfolders can be told apart, above all on a ✗ line, which shows no output path; any other
// source by its own name. Read off the paths' text: a line per file, thousands in a big job.
class SourceNames {
public:
    // The disk is asked once for each path given, so naming thousands of results later costs only
    // text comparisons. Files and missing paths add no prefix.
    explicit SourceNames(const std::vector<std::filesystem::path>& roots) {
        for (const auto& root : roots) {
            if (!fs::itemInfo(root).isFolder) continue;
            std::string prefix = root.native();
            // The closing slash keeps "scans" from matching "scans2/a.png". The root folder "/"
            // already ends in one and gets no second.
            if (prefix.empty() || prefix.back() != '/') prefix += '/';
            m_folders.push_back(std::move(prefix));
        }
        // The deepest folder first: a file given inside another given folder is named from it.
        std::sort(m_folders.begin(), m_folders.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    }

    // The view returned points into source's own text, so source must outlive it.
    std::string_view operator()(const std::filesystem::path& source) const {
        const std::string_view path = source.native();
        for (const std::string& folder : m_folders) {
            // The path must be longer than the prefix, so that what is left after the cut is never
            // empty.
            if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0)
                return path.substr(folder.size());
        }
        std::string_view name = path;
        while (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
        // "/data/in/a.png" gives "a.png", and "/data/set/", its trailing slash already dropped,
        // gives "set". For "/" nothing follows the slash, so the name stays "/".
        if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos && slash + 1 < name.size())
            name.remove_prefix(slash + 1);
        return name;
    }

private:
    std::vector<std::string> m_folders;
};

// The folder advice of a read-only place speaks of the window's options; here the choice is made
// with --out.
std::string forTheCommandLine(std::string message) {
    constexpr std::string_view windowAdvice = ToolError::chooseAnotherFolderAdvice;
    constexpr std::string_view commandLineAdvice = "Choose a folder to save in with --out.";
    // Searches from the end and replaces one occurrence, so the same words earlier in the line, in
    // a file name for instance, are left alone. A message without the advice comes back unchanged.
    if (const std::size_t at = message.rfind(windowAdvice); at != std::string::npos)
        message.replace(at, windowAdvice.size(), commandLineAdvice);
    return message;
}

// Doesn't flush. Output may sit in the buffer, so run() flushes before progress starts on standard
// error and before it returns.
void printLine(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// One write per line, so lines from several workers never interleave mid-line.
void writeProgress(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// to_chars ignores the locale, so the decimal separator is a point everywhere: 2.34 gives "2.3". A
// number too long for the buffer gives an empty text.
std::string secondsText(double seconds) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 1);
    return std::string(buffer, error == std::errc() ? end : buffer);
}

}  // namespace

const std::string& Cli::usage() {
    // Built on the first call and kept, so the reference returned stays valid for the rest of the
    // program.
    static const std::string text = [] {
        std::string result = "Usage: Quarrix --cli <tool> [options] <files or folders…>\n\nTools: ";
        bool isFirst = true;
        for (Tool tool : allTools()) {
            // parse() refuses these tools, so they aren't offered.
            if (opensEditor(tool)) continue;
            if (!isFirst) result += ", ";
            result += cliName(tool);
            isFirst = false;
        }
        result += "\n\nOptions:\n";
        isFirst = true;
        for (const auto& option : optionTable) {
            if (!isFirst) result += "\n";
            std::string left(option.usageName);
            // Pads to 44 characters to line the help texts up. The max matters because resize
            // would otherwise cut off a longer option; such an option would only push its help to
            // the right.
            left.resize(std::max<std::size_t>(left.size(), 44), ' ');
            result += "  " + left + std::string(option.help);
            isFirst = false;
        }
        return result;
    }();
    return text;
}

Cli::Command Cli::parse(const std::vector<std::string>& arguments, std::istream& input) {
    const std::optional<Tool> tool = arguments.empty() ? std::nullopt : toolFromCliName(arguments.front());
    // The empty message makes run() print the usage text alone, with no blank line before it.
    if (!tool) throw UsageError("", UsageError::Usage::Show);
    if (opensEditor(*tool))
        throw UsageError(std::string(title(*tool)) +
                             " opens in its own window: right-click a PDF in the file manager, or use the app.",
                         UsageError::Usage::Omit);

    Command command{*tool, ToolOptions(), {}};
    // Set before the options are read, so that --out can replace it.
    command.options.outputLocation = OutputLocation::NextToOriginal;
    Context context{command.options, input};
    bool areOptionsOver = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // After "--" every argument is a file, whatever it looks like.
        if (!areOptionsOver && argument == "--") {
            areOptionsOver = true;
            continue;
        }
        // The table comes before the disk: a file that is really named "--crop" is taken for the
        // option unless "--" or a folder such as "./" stands before it.
        const OptionSpec* option = areOptionsOver ? nullptr : findOption(argument);
        if (!option) {
            // A misspelt option taken for a file would be dropped as missing and the run go on
            // without it ("--sise 100" resizing to the default size); a file of that name is
            // still a file.
            if (!areOptionsOver && argument.starts_with("--") && !fs::entryExists(argument))
                throw UsageError(unknownOption(argument), UsageError::Usage::Show);
            // A word with a single dash, such as "-x", also ends up here and is treated as a path.
            command.paths.push_back(fs::standardized(argument));
            continue;
        }
        std::string value;
        // The next argument is the value whatever it looks like, which lets "--percent -5" reach
        // its handler; it also means "--password --crop" makes "--crop" the password. Advancing i
        // keeps the value from being read again as a path.
        if (option->takesValue) {
            if (i + 1 >= arguments.size()) fail("Missing value");
            value = arguments[++i];
        }
        option->apply(context, value);
    }
    // Has to come after the loop: the handlers store numbers as given, and the job must start from
    // clamped ones.
    command.options.clampToPanelRanges();
    return command;
}

int Cli::run(const std::vector<std::string>& arguments) {
    // The optional lets the command be made inside the try block and still be used after it.
    std::optional<Command> parsed;
    try {
        parsed.emplace(parse(arguments, std::cin));
    } catch (const UsageError& error) {
        // The message may quote a path from the command line, so it is escaped on both streams.
        if (error.stream == UsageError::Stream::Error) {
            const std::string line = printable(error.what()) + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
        } else if (*error.what()) {
            printLine(printable(error.what()));
        }
        if (error.showsUsage == UsageError::Usage::Show) printLine(usage());
        std::fflush(stdout);
        return exitUsage;
    }
    const Command& command = *parsed;
    // Checked before any file is touched. A folder that doesn't exist yet passes; only something
    // there that is no folder is refused.
    if (command.options.outputLocation == OutputLocation::Custom && command.options.customOutputPath) {
        const fs::ItemInfo out = fs::itemInfo(*command.options.customOutputPath);
        if (out.exists && !out.isFolder) {
            printLine("The --out path is a file, not a folder: " + printable(*command.options.customOutputPath));
            std::fflush(stdout);
            return exitUsage;
        }
    }

    // Declared before the watch that is built on it, so it is destroyed after it. The watch starts
    // before the paths are expanded, because a signal that arrives during that step must also
    // decide the exit status.
    JobControl control;
    const InterruptWatch interrupts(control);
    const SourceNames names(command.paths);
    // A name given that leads nowhere (mistyped, or gone) fails at once, before the others run:
    // dropped quietly, it would leave a merge one document short with a ✓.
    std::vector<std::filesystem::path> inputs;
    inputs.reserve(command.paths.size());
    for (const auto& path : command.paths) {
        const fs::ItemInfo item = fs::itemInfo(path);
        if (item.exists) {
            inputs.push_back(path);
            continue;
        }
        const std::string name(names(path));
        // A path reported as missing without an error number is described as "No such file or
        // directory".
        const std::string reason = std::strerror(item.errorNumber ? item.errorNumber : ENOENT);
        printLine(printable(joined("✗ ", name, ToolError::unreadable(name, reason).what())));
    }
    // Brings these lines out before the progress on standard error begins.
    std::fflush(stdout);
    const bool hasMissingInputs = inputs.size() < command.paths.size();
    const Subfolders subfolders = command.options.includeSubfolders ? Subfolders::Include : Subfolders::Skip;
    const std::vector<std::filesystem::path> files =
        FileCollector::files(command.tool, FileCollector::expand(inputs, subfolders));
    // With only a mistyped name, inputs is empty and the "✗" line is all that is printed, with
    // exitFailures. An empty folder alone gets the "found" line and exitNoInput; a mistyped name
    // beside an empty folder gets both lines and exitFailures. A signal outranks either status.
    if (files.empty()) {
        // "No PDFs found." speaks of places that are there; names that aren't have had their lines.
        if (!inputs.empty() || !hasMissingInputs)
            printLine("No " + std::string(pluralName(inputKind(command.tool))) + " found.");
        std::fflush(stdout);
        if (interrupts.signalNumber()) return interrupts.exitStatus();
        return hasMissingInputs ? exitFailures : exitNoInput;
    }

    const auto started = std::chrono::steady_clock::now();
    std::vector<ItemResult> results;
    {
        // The callback holds the printer by reference, so the printer must outlive the run. The
        // inner block ends it before anything else is written.
        ProgressPrinter printer{std::string(title(command.tool))};
        results = Processor::run(command.tool, files, inputs, command.options, &control,
                                 [&printer](int finished, int total, double fraction) {
                                     printer.report(finished, total, fraction);
                                 });
        printer.flush();
    }
    // Ends the progress line on standard error, so that on a terminal the first result starts on a
    // line of its own.
    writeProgress("\n");

    // A name that led nowhere makes the whole run count as failed, even if every other file
    // succeeds.
    bool hasFailures = hasMissingInputs;
    for (const auto& result : results) {
        // The advice is swapped while the text is still raw, and escaping comes last so that it
        // covers the name, the output paths and the message alike.
        printLine(printable(forTheCommandLine(resultLineNamed(result, names(result.source)))));
        // A result marked done still counts as a failure when some of its inputs were left out. A
        // plain skip doesn't.
        hasFailures = hasFailures || result.status == ItemResult::Status::Failed || result.hasSkippedInputs;
    }
    // Covers the processing and the printing of results, not the search for files. The steady
    // clock keeps a change of the system time from distorting it.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    printLine("Finished in " + secondsText(seconds) + "s");
    std::fflush(stdout);
    // After an interrupt the signal's status is returned even if files failed, so the caller can
    // tell a stopped run from a finished one.
    if (interrupts.signalNumber()) return interrupts.exitStatus();
    return hasFailures ? exitFailures : exitDone;
}

}  // namespace quarrix
