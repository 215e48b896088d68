// Writes one FLAC file with libFLAC from interleaved float samples: 16- or 24-bit integer samples
// at compression level 5 and no tags, as every FLAC output of the sound tools is. A writer
// destroyed without finish() stops at once and leaves an incomplete file for the caller to
// discard.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace quarrix {

struct FlacSettings {
    int sampleRate = 44100;
    int channels = 2;
    int bitDepth = 16;  // 16 or 24
};

class FlacWriter {
public:
    // Creates the file and starts the encoder. Throws SoundFailure.
    FlacWriter(const std::filesystem::path& path, const FlacSettings& settings);
    ~FlacWriter();
    FlacWriter(const FlacWriter&) = delete;
    FlacWriter& operator=(const FlacWriter&) = delete;

    // Encodes `frames` frames (frames × channels floats, nominally -1…1; beyond that, and
    // not-a-number, held at full scale). Throws SoundFailure.
    void write(const float* samples, int frames);
    // Encodes what is still buffered, completes the header (length, checksum) and closes the
    // file. Throws SoundFailure.
    void finish();

    struct State;

private:
    std::unique_ptr<State> m_state;
};

}  // namespace quarrix
