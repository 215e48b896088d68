// A PNG file written row by row through libpng, so a picture far larger than memory can be
// encoded band by band. 8-bit RGBA, not interlaced, libpng's default filters and compression.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace quarrix::svg::detail {

class PngWriter {
public:
    // Creates `file` (it must not exist) and writes the header. Throws SvgFailure.
    PngWriter(const std::filesystem::path& file, int width, int height);
    ~PngWriter();
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    // `rows` packed RGBA rows of the width given, alpha not premultiplied.
    void writeRows(const std::uint8_t* rgba, int rows);
    // Writes the end of the file and closes it; throws SvgFailure::WriteFailed when the data did
    // not reach the disk.
    void finish();

    struct State;  // defined in the source file

private:
    std::unique_ptr<State> m_state;
};

}  // namespace quarrix::svg::detail
