// Decodes a plain WAV or FLAC file (see sound_file.h) with libsndfile into interleaved float
// samples at the file's own rate and channel count, the values the full media engine hands out
// for the same file. Damaged or missing sound at the end simply ends the stream, as the full
// engine's reader does, and a frame the decoder refused is noted (hasPassedOverDamage()); the
// caller compares what was delivered with what the file claims.
#pragma once

#include "platform/media/media_reader.h"
#include "platform/media/media_types.h"
#include "platform/sound/sound_file.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace quarrix {

class SoundFileReader : public MediaReader {
public:
    // Throws SoundFailure when libsndfile can't open the file or sees another container or
    // sample format in it than `facts` state.
    SoundFileReader(const std::filesystem::path& file, const SoundFileFacts& facts);
    ~SoundFileReader() override;
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    // The next block, valid until the next call; nothing at the end of the sound.
    std::optional<AudioBlock> next();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace quarrix
