// quarrix-svg-renderer: draws SVG files for SvgDocument, which starts it as a child and talks to
// it over standard input and output (private/render_protocol.h). librsvg runs here rather than in
// Quarrix itself because it can abort the process that calls it: a drawing that makes it panic
// (a font size in the millions, say) then ends this process only, and the caller reads the file
// as unreadable. One process serves one document.
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "platform/svg/private/render_protocol.h"
#include "platform/svg/private/svg_renderer.h"
#include "platform/svg/svg_failure.h"

namespace {

using namespace quarrix::svg;
using namespace quarrix::svg::detail;

// The longest request line there is, with room to spare; anything longer is not ours.
constexpr std::size_t longestLine = 256;

std::optional<ProtocolLine> receiveLine() {
    std::string text;
    for (int c = std::getc(stdin); c != '\n'; c = std::getc(stdin)) {
        if (c == EOF || text.size() > longestLine) return std::nullopt;
        text += static_cast<char>(c);
    }
    return parseProtocolLine(text);
}

std::optional<std::string> receiveBytes(double count) {
    if (!(count >= 0) || count > double(std::string().max_size())) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(count), '\0');
    if (std::fread(bytes.data(), 1, bytes.size(), stdin) != bytes.size()) return std::nullopt;
    return bytes;
}

void reply(const std::string& line, std::string_view bytes = {}) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

void replyFailure(SvgFailure::Kind kind, std::string_view detail) {
    reply(protocolLine("failed", {double(static_cast<int>(kind)), double(detail.size())}), detail);
}

// The side of a rendering from a request: a whole number of pixels an int holds. Anything else
// reaches the renderer as 0, which it refuses as too large a picture.
int side(double number) { return number >= 1 && number <= 2147483647.0 && number == int(number) ? int(number) : 0; }

// Answers one request. False when the request is not one of ours (the talk is then over).
bool answer(const ProtocolLine& request, std::optional<Renderer>& renderer) {
    const auto& word = request.word;
    const auto& numbers = request.numbers;
    const bool carriesBytes = word == "open" || word == "text" || word == "pdf" || word == "png";
    std::optional<std::string> bytes;
    if (carriesBytes && (numbers.empty() || !(bytes = receiveBytes(numbers.back())))) return false;
    if (word == "open" || word == "text") {
        renderer.reset();
        renderer = word == "open" ? Renderer::open(*bytes) : Renderer::fromText(*bytes);
        reply(protocolLine("size", {renderer->size().width, renderer->size().height}));
        return true;
    }
    if (!renderer) return false;
    if (word == "pdf") {
        renderer->writePdf(*bytes);
        reply(protocolLine("done"));
    } else if (word == "png" && numbers.size() == 3) {
        const bool isFinished = renderer->writePng(*bytes, side(numbers[0]), side(numbers[1]), [](double fraction) {
            reply(protocolLine("band", {fraction}));
            const auto answer = receiveLine();
            return answer && answer->word == "go";
        });
        reply(protocolLine(isFinished ? "done" : "stopped"));
    } else if (word == "rgba" && numbers.size() == 2) {
        const auto pixels = renderer->rgba(side(numbers[0]), side(numbers[1]));
        reply(protocolLine("pixels", {double(pixels.size())}),
              std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argumentCount, char** arguments) {
    // "--threads N": librsvg's filters run on a pool of rayon threads, one per core unless told;
    // several renderers at once share the cores instead.
    if (argumentCount == 3 && std::string_view(arguments[1]) == "--threads")
        ::setenv("RAYON_NUM_THREADS", arguments[2], 1);
    std::optional<Renderer> renderer;
    while (const auto request = receiveLine()) {
        try {
            if (!answer(*request, renderer)) return 2;
        } catch (const SvgFailure& failure) {
            replyFailure(failure.kind(), failure.detail());
        } catch (const std::bad_alloc&) {
            replyFailure(SvgFailure::Kind::TooLarge, "out of memory");
        }
    }
    return 0;
}
