#include "platform/sound/sound_file_reader.h"

#include "platform/diagnostics/debug_log.h"
#include "platform/free_with.h"
#include "platform/sound/sound_failure.h"

#include <sndfile.h>

namespace quarrix {

namespace {

using SoundHandle = std::unique_ptr<SNDFILE, FreeWith<sf_close>>;

// Frames per block: the full engine's WAV packets hold about as many.
constexpr sf_count_t BlockFrames = 4096;

// Whether libsndfile's name for the file's container and sample format is the one the header
// states (an extensible WAV has a name of its own).
bool isFormatOf(int format, const SoundFileFacts& facts) {
    const int container = format & SF_FORMAT_TYPEMASK;
    const bool isContainer = facts.container == SoundContainer::Flac
                                 ? container == SF_FORMAT_FLAC
                                 : container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
    const int samples = facts.isFloat ? SF_FORMAT_FLOAT : facts.bitsPerSample > 16 ? SF_FORMAT_PCM_24 : SF_FORMAT_PCM_16;
    return isContainer && (format & SF_FORMAT_SUBMASK) == samples;
}

}  // namespace

struct SoundFileReader::State {
    SoundHandle file;
    int sampleRate = 0;
    int channels = 0;
    int64_t framesDelivered = 0;
    std::vector<float> buffer;
};

SoundFileReader::SoundFileReader(const std::filesystem::path& path, const SoundFileFacts& facts)
    : m_state(std::make_unique<State>()) {
    State& state = *m_state;
    SF_INFO info{};
    state.file.reset(sf_open(path.c_str(), SFM_READ, &info));
    if (!state.file) {
        const std::string detail = sf_strerror(nullptr);
        diagnostics::debugLog("media", "opening " + path.string() + ": " + detail);
        throw SoundFailure(detail);
    }
    if (info.samplerate != facts.sampleRate || info.channels != facts.channels || !isFormatOf(info.format, facts)) {
        diagnostics::debugLog("media", "opening " + path.string() + ": libsndfile sees another sample format");
        throw SoundFailure("another sample format");
    }
    // Float files as they are: libsndfile clips nothing on reading unless asked, and integers
    // come normalised to -1…1 by powers of two, like the full engine's.
    state.sampleRate = facts.sampleRate;
    state.channels = facts.channels;
    state.buffer.resize(size_t(BlockFrames) * size_t(facts.channels));
    noteUnit(double(facts.framesPerUnit) / facts.sampleRate);
}

SoundFileReader::~SoundFileReader() = default;

std::optional<AudioBlock> SoundFileReader::next() {
    State& state = *m_state;
    const sf_count_t frames = sf_readf_float(state.file.get(), state.buffer.data(), BlockFrames);
    if (frames < BlockFrames) {
        // A FLAC frame that doesn't decode ends the stream here: damage, as the full engine
        // counts a frame its decoder refuses.
        if (const int error = sf_error(state.file.get()); error != SF_ERR_NO_ERROR) {
            diagnostics::debugLog("media", std::string("decoding sound: ") + sf_error_number(error));
            noteDamage();
        }
    }
    if (frames <= 0) return std::nullopt;
    AudioBlock block;
    block.samples = state.buffer.data();
    block.frames = int(frames);
    block.channels = state.channels;
    block.presentationTime = double(state.framesDelivered) / state.sampleRate;
    state.framesDelivered += frames;
    noteDelivered(double(state.framesDelivered) / state.sampleRate);
    return block;
}

}  // namespace quarrix
