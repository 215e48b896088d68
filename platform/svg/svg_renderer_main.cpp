// quarrix-svg-renderer: draws SVG files for SvgDocument, which starts it as a child and talks to
// it over standard input and output (private/render_protocol.h). librsvg runs here rather than in
// Quarrix itself because it can abort the process that calls it: a drawing that makes it panic
// (a font size in the millions, say) then ends this process only, and the caller reads the file
// as unreadable. One process serves one document at a time and then, once told to close it, the
// next: starting a process costs more than drawing an icon. With no document, it ends by itself
// after a few idle seconds.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <unistd.h>

#include "platform/svg/private/render_protocol.h"
#include "platform/svg/private/svg_renderer.h"
#include "platform/svg/svg_failure.h"

namespace {

using namespace quarrix::svg;
using namespace quarrix::svg::detail;

// The longest request line there is, with room to spare; anything longer is not ours.
constexpr std::size_t longestLine = 256;
// How long the renderer waits, holding no document, for the next one before it ends.
constexpr int idleMilliseconds = 10'000;
// Free heap beyond which a closed document's memory is handed back.
constexpr std::size_t trimAbove = std::size_t{32} << 20;

// Standard input through a buffer of our own, so that the wait for a request can have a limit.
class Input {
public:
    // The next byte; none at the end of the input, or when nothing came within `waitLimit`
    // milliseconds (-1: no limit).
    std::optional<char> next(int waitLimit = -1) {
        if (m_start == m_end && !fill(waitLimit)) return std::nullopt;
        return m_buffer[m_start++];
    }

    bool read(char* target, std::size_t size) {
        while (size > 0) {
            if (m_start == m_end && !fill(-1)) return false;
            const std::size_t count = std::min(size, m_end - m_start);
            std::copy(m_buffer + m_start, m_buffer + m_start + count, target);
            m_start += count;
            target += count;
            size -= count;
        }
        return true;
    }

private:
    bool fill(int waitLimit) {
        pollfd entry{STDIN_FILENO, POLLIN, 0};
        int ready = 0;
        while ((ready = ::poll(&entry, 1, waitLimit)) < 0 && errno == EINTR) {
        }
        if (ready <= 0) return false;
        ssize_t got = 0;
        while ((got = ::read(STDIN_FILENO, m_buffer, sizeof m_buffer)) < 0 && errno == EINTR) {
        }
        if (got <= 0) return false;
        m_start = 0;
        m_end = static_cast<std::size_t>(got);
        return true;
    }

    char m_buffer[64 * 1024];
    std::size_t m_start = 0;
    std::size_t m_end = 0;
};

Input input;

// A request or an answer; `waitLimit` applies to its first byte only.
std::optional<ProtocolLine> receiveLine(int waitLimit = -1) {
    std::string text;
    for (auto c = input.next(waitLimit); c != '\n'; c = input.next()) {
        if (!c || text.size() > longestLine) return std::nullopt;
        text += *c;
    }
    return parseProtocolLine(text);
}

std::optional<std::string> receiveBytes(double count) {
    if (!(count >= 0) || count > double(std::string().max_size())) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(count), '\0');
    if (!input.read(bytes.data(), bytes.size())) return std::nullopt;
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
    if (word == "close") {
        renderer.reset();
        // A large drawing's memory goes back to the system, not only to this process's heap, so
        // an idle renderer holds little. Trimming after every small one would cost more than
        // drawing it: the next document faults the pages back in.
        if (::mallinfo2().fordblks > trimAbove) ::malloc_trim(0);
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
    while (const auto request = receiveLine(renderer ? -1 : idleMilliseconds)) {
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
