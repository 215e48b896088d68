// Writes one MP3 file: the ID3v2.3 tag of the song's tags, then the frames LAME encodes from
// interleaved float samples that already have the output rate (the encoder never resamples).
// Constant bit rate, quality 2, no VBR info frame and no ID3v1 tag. Destroying the writer closes
// the encoder and the file whether or not finish() ran; the caller's staging removes a partial file.
#pragma once

#include "convert/media/audio_tags.h"
#include "convert/media/lame.h"
#include "convert/media/private/output_file.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quarrix {

class MP3Writer {
public:
    // Throws MediaError::writeFailed: no encoder library, the encoder won't start or refuses the
    // rate and bit rate, or the file can't be created.
    MP3Writer(const std::filesystem::path& path, int sampleRate, int channels, int bitrate, const AudioTags& tags);
    // The same with a given binding; null behaves as a system without the library.
    MP3Writer(const Lame* lame, const std::filesystem::path& path, int sampleRate, int channels, int bitrate,
              const AudioTags& tags);
    ~MP3Writer();
    MP3Writer(const MP3Writer&) = delete;
    MP3Writer& operator=(const MP3Writer&) = delete;

    // Encodes `frames` frames of interleaved samples (frames × channels floats, nominally -1…1)
    // and appends what the encoder produced. Throws MediaError on an encoder error; file errors
    // pass through as fs::FileSystemError.
    void write(const float* samples, int frames);
    // Flushes the encoder's last frames into the file and forces the file to storage.
    void finish();

    // The ID3v2.3 tag for `tags`: empty when no frame has content.
    static std::vector<uint8_t> id3(const AudioTags& tags);
    // Output bytes needed for a block, by LAME's worst-case rule: 1.25 × frames + 7200.
    static size_t bufferCapacity(int frames) { return size_t(5) * size_t(frames) / 4 + 7200; }

private:
    const Lame* m_lame;
    Lame::Handle m_encoder = nullptr;
    std::optional<OutputFile> m_file;
    int m_channels;
    std::vector<uint8_t> m_buffer;
};

}  // namespace quarrix
