// An SVG drawing loaded by librsvg, drawn by cairo: its size, a one-page PDF of it, and PNG or
// raw RGBA renderings at any pixel size.
//
// Hostile files are expected. librsvg keeps its XML and element limits on, and a drawing reads no
// file but its own: an SVG saved into Downloads must not copy the user's other files there into
// its rendering, so pictures, XIncludes and other links to files or the network are never
// followed, whether the drawing comes from a file or from text. Pictures embedded as data: URLs
// draw as usual. Renderings are capped at maxPixels and drawn in bands, so memory stays bounded
// however large the result.
//
// librsvg can abort the process that calls it (some drawings make it panic, and a Rust panic
// can't cross into C), so it never runs in ours: each document is read and drawn by a renderer
// program of our own (quarrix-svg-renderer, found beside the program) in a child process, within
// a time limit for each step and a memory limit. A renderer that crashes, runs out of time or
// memory, or can't be started fails that document as Unreadable, and nothing else.
//
// One document belongs to one thread at a time, which must outlive it (the renderer dies with
// the thread that started it); separate documents may be used on several threads at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace quarrix::svg {

// The most pixels a rendering may have (1 GiB of RGBA).
inline constexpr std::int64_t maxPixels = std::int64_t{1} << 28;

struct DrawingSize {
    double width = 0;   // CSS pixels, taken as points: a 100 px drawing makes a 100 pt page
    double height = 0;
};

// Told the share of rows written after each band; returning false stops the rendering.
using BandCallback = std::function<bool(double fraction)>;

// How the renderer of one document runs. Each step (reading the drawing, one band of a
// rendering, a whole PDF) must end within stepTime, and the renderer's address space stays under
// addressSpace bytes; past either, the document fails as Unreadable.
struct RenderOptions {
    std::chrono::milliseconds stepTime{120'000};
    // Room for a band of rows twice over, filters over the whole drawing and the drawing's own
    // data. Not applied under AddressSanitizer, whose shadow alone maps terabytes.
    std::uint64_t addressSpace = std::uint64_t{4} << 30;
    // librsvg's worker threads (its filters run in parallel); 0 leaves it one per core.
    int threads = 0;
    // Polled while the renderer works: true kills it at once, and the step in hand ends as
    // stopped (writePdf and writePng return false, the other calls throw SvgFailure::Stopped).
    std::function<bool()> shouldStop;
};

class SvgDocument {
public:
    // Throws SvgFailure::Unreadable when the file is not a readable SVG or has no positive,
    // finite size (from its width and height, else from its viewBox), or when its renderer
    // fails.
    static SvgDocument open(const std::filesystem::path& file, const RenderOptions& options = {});
    static SvgDocument fromText(std::string_view text, const RenderOptions& options = {});

    SvgDocument(SvgDocument&&) noexcept;
    SvgDocument& operator=(SvgDocument&&) noexcept;
    ~SvgDocument();

    DrawingSize size() const;

    // A one-page PDF whose page is size() in points, the drawing as vectors. Creates
    // `destination`; returns false when stopped (the file is then partial). Throws SvgFailure:
    // WriteFailed with the system's reason when the file cannot be made or written, up to its
    // final flush and close; EncodeFailed when cairo fails; Unreadable when librsvg cannot draw
    // the document.
    bool writePdf(const std::filesystem::path& destination) const;

    // An 8-bit RGBA PNG of exactly width × height pixels, the drawing stretched to fill it.
    // Creates `destination`; returns false when `onBand` or the options' stop stopped it (the
    // file is then partial).
    // Throws SvgFailure: TooLarge over maxPixels or when memory is refused, WriteFailed,
    // EncodeFailed, Unreadable.
    bool writePng(const std::filesystem::path& destination, int width, int height, const BandCallback& onBand) const;

    // The same rendering as packed RGBA rows in memory, alpha not premultiplied.
    std::vector<std::uint8_t> rgba(int width, int height) const;

    struct Handle;  // defined in the source file

private:
    explicit SvgDocument(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> m_handle;
};

}  // namespace quarrix::svg
