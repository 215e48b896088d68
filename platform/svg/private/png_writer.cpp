#include "platform/svg/private/png_writer.h"

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include <png.h>

#include "platform/svg/svg_failure.h"

namespace quarrix::svg::detail {

// libpng reports errors by longjmp. Each public step sets its jump point before calling libpng
// and, back from a jump, throws; the frames jumped over are libpng's own, and this state is plain
// data released by its destructor, whatever the way out.
struct PngWriter::State {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    int width = 0;
    int systemError = 0;  // errno when libpng gave up, for a failed write
    char message[256] = {};

    ~State() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }

    SvgFailure failure() const {
        // libpng's errors while writing are mostly the stream's; the stream's own flag tells.
        if (file && std::ferror(file))
            return SvgFailure(SvgFailure::Kind::WriteFailed, std::strerror(systemError ? systemError : EIO));
        return SvgFailure(SvgFailure::Kind::EncodeFailed, message);
    }
};

namespace {

void onError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngWriter::State*>(png_get_error_ptr(png));
    state->systemError = errno;
    std::strncpy(state->message, message ? message : "", sizeof state->message - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

}  // namespace

PngWriter::PngWriter(const std::filesystem::path& file, int width, int height) : m_state(std::make_unique<State>()) {
    m_state->width = width;
    // "x": the caller hands a fresh name; never write through something that appeared there.
    m_state->file = std::fopen(file.c_str(), "wbx");
    if (!m_state->file) throw SvgFailure(SvgFailure::Kind::WriteFailed, std::strerror(errno));
    m_state->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, m_state.get(), onError, onWarning);
    if (m_state->png) m_state->info = png_create_info_struct(m_state->png);
    if (!m_state->png || !m_state->info) throw SvgFailure(SvgFailure::Kind::TooLarge, "out of memory");
    if (setjmp(png_jmpbuf(m_state->png))) throw m_state->failure();
    png_init_io(m_state->png, m_state->file);
    png_set_IHDR(m_state->png, m_state->info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(m_state->png, m_state->info);
}

PngWriter::~PngWriter() = default;

void PngWriter::writeRows(const std::uint8_t* rgba, int rows) {
    if (setjmp(png_jmpbuf(m_state->png))) throw m_state->failure();
    const std::size_t rowBytes = static_cast<std::size_t>(m_state->width) * 4;
    for (int row = 0; row < rows; ++row)
        png_write_row(m_state->png, const_cast<png_bytep>(rgba + static_cast<std::size_t>(row) * rowBytes));
}

void PngWriter::finish() {
    if (setjmp(png_jmpbuf(m_state->png))) throw m_state->failure();
    png_write_end(m_state->png, m_state->info);
    // The data reaches the disk only now; a full volume shows here.
    std::FILE* file = m_state->file;
    m_state->file = nullptr;
    const bool isFlushed = std::fflush(file) == 0;
    const int flushError = errno;
    const bool isClosed = std::fclose(file) == 0;
    if (!isFlushed) throw SvgFailure(SvgFailure::Kind::WriteFailed, std::strerror(flushError));
    if (!isClosed) throw SvgFailure(SvgFailure::Kind::WriteFailed, std::strerror(errno));
}

}  // namespace quarrix::svg::detail
