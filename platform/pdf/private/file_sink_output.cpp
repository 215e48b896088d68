// The sink as MuPDF's output: its writes, seeks and tells, with the sink's outcomes turned into
// MuPDF errors inside the save.
#include "platform/pdf/private/file_sink.h"

#include <cstring>
#include <unistd.h>

namespace quarrix::pdf::detail {

namespace {

void sinkWrite(fz_context* context, void* state, const void* data, size_t size) {
    auto* sink = static_cast<FileSink*>(state);
    // Nothing with a destructor is alive in this frame when fz_throw jumps out of it.
    const FileSink::Outcome outcome = sink->write(data, size);
    if (outcome == FileSink::Outcome::Stopped) fz_throw(context, FZ_ERROR_ABORT, "save stopped");
    if (outcome == FileSink::Outcome::Failed)
        fz_throw(context, FZ_ERROR_GENERIC, "cannot write: %s", strerror(sink->errorNumber()));
}

void sinkSeek(fz_context* context, void* state, int64_t offset, int whence) {
    auto* sink = static_cast<FileSink*>(state);
    if (lseek(sink->descriptor(), offset, whence) < 0) fz_throw(context, FZ_ERROR_GENERIC, "cannot seek");
}

int64_t sinkTell(fz_context* context, void* state) {
    auto* sink = static_cast<FileSink*>(state);
    const off_t position = lseek(sink->descriptor(), 0, SEEK_CUR);
    if (position < 0) fz_throw(context, FZ_ERROR_GENERIC, "cannot tell");
    return position;
}

}  // namespace

fz_output* FileSink::makeOutput(fz_context* context) {
    fz_output* output = nullptr;
    guarded(context, [&] {
        output = fz_new_output(context, 64 * 1024, this, sinkWrite, nullptr, nullptr);
        output->seek = sinkSeek;
        output->tell = sinkTell;
    });
    return output;
}

}  // namespace quarrix::pdf::detail
