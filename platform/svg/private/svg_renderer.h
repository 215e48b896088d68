// The drawing itself, in this process: librsvg reads the SVG and cairo draws it. Only the
// renderer program (svg_renderer_main.cpp) uses it; the rest of Quarrix reaches it through
// SvgDocument, which runs that program as a child, because librsvg can abort the process that
// calls it (a Rust panic can't cross into C). The promises are SvgDocument's: no file but the
// drawing's own is read, renderings are capped at maxPixels and drawn in bands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/svg/svg_document.h"

namespace quarrix::svg::detail {

class Renderer {
public:
    // As SvgDocument::open and fromText.
    static Renderer open(const std::filesystem::path& file);
    static Renderer fromText(std::string_view text);

    Renderer(Renderer&&) noexcept;
    Renderer& operator=(Renderer&&) noexcept;
    ~Renderer();

    DrawingSize size() const;
    // As the SvgDocument calls of the same names.
    void writePdf(const std::filesystem::path& destination) const;
    bool writePng(const std::filesystem::path& destination, int width, int height, const BandCallback& onBand) const;
    std::vector<std::uint8_t> rgba(int width, int height) const;

    struct Handle;  // defined in the source file

private:
    explicit Renderer(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> m_handle;
};

}  // namespace quarrix::svg::detail
