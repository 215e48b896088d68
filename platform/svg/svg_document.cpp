#include "platform/svg/svg_document.h"

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/modules/module_library.h"
#include "platform/process/child_session.h"
#include "platform/svg/private/render_protocol.h"
#include "platform/svg/svg_failure.h"

namespace quarrix::svg {

namespace {

namespace stdfs = std::filesystem;

constexpr const char* rendererName = "quarrix-svg-renderer";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool canLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool canLimitAddressSpace = false;
#else
constexpr bool canLimitAddressSpace = true;
#endif
#else
constexpr bool canLimitAddressSpace = true;
#endif

// Beside the program, where the build and an installed copy keep it. Programs that link this
// library statically from elsewhere in the build tree (tests, benchmarks) use the one the build
// made.
stdfs::path rendererProgram() {
    for (const stdfs::path& folder : modules::programFolders()) {
        std::error_code error;
        if (stdfs::is_regular_file(folder / rendererName, error)) return folder / rendererName;
    }
    return QUARRIX_SVG_RENDERER_BUILT;
}

// What a renderer is started with. A renderer kept from an earlier document serves a document
// that asks for the same address space; its threads are only a share of the cores, and a share
// off by a little costs less than a fresh renderer (the last files of a batch get larger shares).
struct RendererSetup {
    int threads = 0;
    std::optional<std::uint64_t> addressSpace;
    bool canServe(const RendererSetup& wanted) const { return addressSpace == wanted.addressSpace; }
};

std::unique_ptr<process::ChildSession> startRenderer(const RendererSetup& setup) {
    std::vector<std::string> command = {rendererProgram().string()};
    if (setup.threads > 0) command.insert(command.end(), {"--threads", std::to_string(setup.threads)});
    process::ChildSession::Options options;
    options.addressSpaceLimit = setup.addressSpace;
    return std::make_unique<process::ChildSession>(command, options);
}

// Starting a renderer costs far more than drawing an icon, so each thread keeps the renderer of
// its last document for its next one. Only on that thread: a renderer dies with the thread that
// started it. The thread's end ends it too, and a renderer kept idle ends by itself after a few
// seconds, so none outlives the work that wanted it.
struct KeptRenderer {
    RendererSetup setup;
    std::unique_ptr<process::ChildSession> session;
};
thread_local std::optional<KeptRenderer> keptRenderer;

}  // namespace

struct SvgDocument::Handle {
    explicit Handle(const RenderOptions& options)
        : setup{options.threads, canLimitAddressSpace ? std::optional(options.addressSpace) : std::nullopt},
          stepTime(options.stepTime), shouldStop(options.shouldStop) {}

    // A renderer that has answered everything goes back to this thread for its next document.
    ~Handle() {
        if (!session || !session->isOpen() || isMidRequest || std::this_thread::get_id() != thread) return;
        session->setShouldStop({});
        if (session->send(detail::protocolLine("close"))) keptRenderer = KeptRenderer{setup, std::move(session)};
    }

    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    RendererSetup setup;
    std::chrono::milliseconds stepTime;
    std::function<bool()> shouldStop;
    std::thread::id thread = std::this_thread::get_id();
    std::unique_ptr<process::ChildSession> session;
    bool isMidRequest = false;  // a request sent whose last reply hasn't come
    DrawingSize size;

    // Why the renderer is gone, as the document's failure. One still running has said what it
    // shouldn't: it is killed first.
    [[noreturn]] void fail() {
        if (session->isOpen()) {
            session->stop();
            throw SvgFailure(SvgFailure::Kind::Unreadable, "the SVG renderer went wrong");
        }
        switch (session->outcome()) {
        case process::Outcome::NotStarted: throw SvgFailure(SvgFailure::Kind::Unreadable, "the SVG renderer could not be started");
        case process::Outcome::TimedOut: throw SvgFailure(SvgFailure::Kind::Unreadable, "the SVG renderer ran out of time");
        case process::Outcome::Crashed:
        case process::Outcome::Exited: throw SvgFailure(SvgFailure::Kind::Unreadable, "the SVG renderer ended partway");
        case process::Outcome::KilledByStop: break;
        }
        throw SvgFailure(SvgFailure::Kind::Stopped, "stopped");
    }

    void send(std::string_view request, std::string_view bytes = {}) {
        isMidRequest = true;
        if (!session->send(request) || !session->send(bytes)) fail();
    }

    // The next reply other than a failure, which is thrown as the renderer reported it.
    detail::ProtocolLine receive() {
        const auto text = session->receiveLine();
        if (!text) fail();
        auto line = detail::parseProtocolLine(*text);
        if (!line) fail();
        // A band is followed by more, and pixels by their bytes (read by rgba()).
        if (line->word != "band" && line->word != "pixels") isMidRequest = false;
        if (line->word != "failed") return *line;
        isMidRequest = true;
        if (line->numbers.size() != 2 || line->numbers[1] < 0 || line->numbers[1] > 4096) fail();
        std::string detail(static_cast<std::size_t>(line->numbers[1]), '\0');
        if (!session->receive(detail.data(), detail.size())) fail();
        isMidRequest = false;
        const int kind = static_cast<int>(line->numbers[0]);
        if (kind < 0 || kind > static_cast<int>(SvgFailure::Kind::WriteFailed)) fail();
        throw SvgFailure(static_cast<SvgFailure::Kind>(kind), detail);
    }

    // A reply that must be `word`; anything else means the renderer went wrong.
    detail::ProtocolLine receive(std::string_view word, std::size_t numberCount) {
        auto line = receive();
        if (line.word != word || line.numbers.size() != numberCount) fail();
        return line;
    }

    void use(std::unique_ptr<process::ChildSession> renderer) {
        session = std::move(renderer);
        session->setWaitLimit(stepTime);
        session->setShouldStop(shouldStop);
    }

    void load(std::string_view word, std::string_view bytes) {
        const auto exchange = [&] {
            send(detail::protocolLine(word, {double(bytes.size())}), bytes);
            const auto reply = receive("size", 2);
            size = {reply.numbers[0], reply.numbers[1]};
        };
        std::optional<KeptRenderer> kept = std::exchange(keptRenderer, std::nullopt);
        if (kept && kept->setup.canServe(setup)) {
            setup = kept->setup;
            use(std::move(kept->session));
            try {
                return exchange();
            } catch (const SvgFailure&) {
                // A kept renderer may have ended while it waited (idle, or ended from outside),
                // and a fresh one tries again. What a live renderer reported, a time-out and a stop
                // stand.
                const auto outcome = session->outcome();
                if (session->isOpen() || outcome == process::Outcome::TimedOut || outcome == process::Outcome::KilledByStop)
                    throw;
            }
        }
        kept.reset();
        use(startRenderer(setup));
        exchange();
    }
};

SvgDocument::SvgDocument(std::unique_ptr<Handle> handle) : m_handle(std::move(handle)) {}
SvgDocument::SvgDocument(SvgDocument&&) noexcept = default;
SvgDocument& SvgDocument::operator=(SvgDocument&&) noexcept = default;
SvgDocument::~SvgDocument() = default;

SvgDocument SvgDocument::open(const std::filesystem::path& file, const RenderOptions& options) {
    auto handle = std::make_unique<Handle>(options);
    handle->load("open", file.native());
    return SvgDocument(std::move(handle));
}

SvgDocument SvgDocument::fromText(std::string_view text, const RenderOptions& options) {
    auto handle = std::make_unique<Handle>(options);
    handle->load("text", text);
    return SvgDocument(std::move(handle));
}

DrawingSize SvgDocument::size() const { return m_handle->size; }

namespace {

// Work that ends as false when the caller's stop ends it.
template <class Work>
bool unlessStopped(Work&& work) {
    try {
        return work();
    } catch (const SvgFailure& failure) {
        if (failure.kind() == SvgFailure::Kind::Stopped) return false;
        throw;
    }
}

}  // namespace

bool SvgDocument::writePdf(const std::filesystem::path& destination) const {
    return unlessStopped([&] {
        m_handle->send(detail::protocolLine("pdf", {double(destination.native().size())}), destination.native());
        m_handle->receive("done", 0);
        return true;
    });
}

bool SvgDocument::writePng(const std::filesystem::path& destination, int width, int height,
                           const BandCallback& onBand) const {
    return unlessStopped([&] {
        const std::string& path = destination.native();
        m_handle->send(detail::protocolLine("png", {double(width), double(height), double(path.size())}), path);
        while (true) {
            const auto reply = m_handle->receive();
            if (reply.word == "done" || reply.word == "stopped") return reply.word == "done";
            if (reply.word != "band" || reply.numbers.size() != 1) m_handle->fail();
            const bool goesOn = !onBand || onBand(reply.numbers[0]);
            m_handle->send(detail::protocolLine(goesOn ? "go" : "stop"));
        }
    });
}

std::vector<std::uint8_t> SvgDocument::rgba(int width, int height) const {
    m_handle->send(detail::protocolLine("rgba", {double(width), double(height)}));
    const auto reply = m_handle->receive("pixels", 1);
    // The renderer checked the size against maxPixels before it drew.
    if (reply.numbers[0] != double(width) * height * 4) m_handle->fail();
    std::vector<std::uint8_t> pixels;
    try {
        pixels.resize(static_cast<std::size_t>(reply.numbers[0]));
    } catch (const std::bad_alloc&) {
        throw SvgFailure(SvgFailure::Kind::TooLarge, "out of memory");
    }
    if (!m_handle->session->receive(pixels.data(), pixels.size())) m_handle->fail();
    m_handle->isMidRequest = false;
    return pixels;
}

}  // namespace quarrix::svg
