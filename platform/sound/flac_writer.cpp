#include "platform/sound/flac_writer.h"

#include "platform/diagnostics/debug_log.h"
#include "platform/free_with.h"
#include "platform/media/sample_conversion.h"
#include "platform/sound/sound_failure.h"

#include <FLAC/stream_encoder.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quarrix {

namespace {

// The reference encoder's default: nearly all of the size the slowest levels reach, at a fraction
// of their time.
constexpr unsigned CompressionLevel = 5;

using Encoder = std::unique_ptr<FLAC__StreamEncoder, FreeWith<FLAC__stream_encoder_delete>>;

// The file's descriptor, closed with the writer unless finish() closed it first.
struct Descriptor {
    int value = -1;
    ~Descriptor() {
        if (value >= 0) ::close(value);
    }
};

// The errors of the system a person can act on are shown; the rest only logged.
std::optional<std::string> systemReason(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOMEM:
        return std::string(std::strerror(error));
    default:
        return std::nullopt;
    }
}

// The SoundFailure for an error number of the operating system, `step` naming what was done.
SoundFailure systemFailure(int error, const std::string& step) {
    diagnostics::debugLog("media", step + ": " + std::strerror(error));
    return SoundFailure(std::strerror(error), systemReason(error));
}

}  // namespace

struct FlacWriter::State {
    // Declared in the order they may go: the encoder first, then the file it writes to.
    Descriptor file;
    int writeError = 0;  // errno of the last failed write or seek
    Encoder encoder;
    int channels = 2;
    int32_t largest = 32767;
    std::vector<FLAC__int32> buffer;

    // Turns the encoder's state into a SoundFailure: the system's reason when a write failed.
    [[noreturn]] void fail(const std::string& step) const {
        if (writeError != 0) throw systemFailure(writeError, step);
        const FLAC__StreamEncoderState code = FLAC__stream_encoder_get_state(encoder.get());
        const std::string detail = FLAC__StreamEncoderStateString[code];
        diagnostics::debugLog("media", step + ": " + detail);
        if (code == FLAC__STREAM_ENCODER_MEMORY_ALLOCATION_ERROR) throw systemFailure(ENOMEM, step);
        throw SoundFailure(detail);
    }

    static FLAC__StreamEncoderWriteStatus write(const FLAC__StreamEncoder*, const FLAC__byte bytes[], size_t count,
                                                uint32_t, uint32_t, void* client) {
        auto& state = *static_cast<State*>(client);
        while (count > 0) {
            const ssize_t written = ::write(state.file.value, bytes, count);
            if (written < 0) {
                if (errno == EINTR) continue;
                state.writeError = errno;
                return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
            }
            bytes += written;
            count -= size_t(written);
        }
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }

    // With seeking, the encoder goes back at the end to fill in the length and checksum.
    static FLAC__StreamEncoderSeekStatus seek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client) {
        auto& state = *static_cast<State*>(client);
        if (::lseek(state.file.value, off_t(offset), SEEK_SET) >= 0) return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
        state.writeError = errno;
        return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamEncoderTellStatus tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client) {
        auto& state = *static_cast<State*>(client);
        const off_t position = ::lseek(state.file.value, 0, SEEK_CUR);
        if (position < 0) {
            state.writeError = errno;
            return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
        }
        *offset = FLAC__uint64(position);
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }
};

FlacWriter::FlacWriter(const std::filesystem::path& path, const FlacSettings& settings)
    : m_state(std::make_unique<State>()) {
    State& state = *m_state;
    state.channels = settings.channels;
    state.largest = settings.bitDepth > 16 ? 8388607 : 32767;
    state.file.value = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (state.file.value < 0) throw systemFailure(errno, "creating the FLAC file");
    state.encoder.reset(FLAC__stream_encoder_new());
    if (!state.encoder) throw systemFailure(ENOMEM, "starting the FLAC encoder");
    FLAC__StreamEncoder* encoder = state.encoder.get();
    // The setters only fail on an encoder that has already started; init judges the values.
    FLAC__stream_encoder_set_channels(encoder, unsigned(settings.channels));
    FLAC__stream_encoder_set_bits_per_sample(encoder, settings.bitDepth > 16 ? 24 : 16);
    FLAC__stream_encoder_set_sample_rate(encoder, unsigned(settings.sampleRate));
    FLAC__stream_encoder_set_compression_level(encoder, CompressionLevel);
    const FLAC__StreamEncoderInitStatus status =
        FLAC__stream_encoder_init_stream(encoder, &State::write, &State::seek, &State::tell, nullptr, &state);
    if (status == FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR) state.fail("starting the FLAC encoder");
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
        diagnostics::debugLog("media", std::string("starting the FLAC encoder: ") +
                                           FLAC__StreamEncoderInitStatusString[status]);
        throw SoundFailure(FLAC__StreamEncoderInitStatusString[status]);
    }
}

FlacWriter::~FlacWriter() = default;

void FlacWriter::write(const float* samples, int frames) {
    State& state = *m_state;
    if (frames <= 0) return;
    const size_t count = size_t(frames) * size_t(state.channels);
    if (state.buffer.size() < count) state.buffer.resize(count);
    for (size_t i = 0; i < count; ++i) state.buffer[i] = toInteger(samples[i], state.largest);
    if (!FLAC__stream_encoder_process_interleaved(state.encoder.get(), state.buffer.data(), unsigned(frames)))
        state.fail("encoding FLAC");
}

void FlacWriter::finish() {
    State& state = *m_state;
    if (!FLAC__stream_encoder_finish(state.encoder.get())) state.fail("finishing the FLAC file");
    const int descriptor = std::exchange(state.file.value, -1);
    if (::close(descriptor) != 0) throw systemFailure(errno, "closing the FLAC file");
}

}  // namespace quarrix
