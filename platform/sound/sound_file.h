// What the header of a plain WAV or FLAC file states, read without decoding any sound: the
// container, the sample format, the length the file claims, and for FLAC its Vorbis comments and
// first picture. "Plain" is deliberately narrow: one or two channels in their usual order, 16- or
// 24-bit integer or 32-bit float samples (FLAC: 16 or 24 bits) and a stated length, a file the
// sound-file reader decodes to exactly the samples the full media engine would. Anything else is
// no plain sound file and is left to that engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarrix {

enum class SoundContainer { Wav, Flac };

struct SoundPicture {
    std::string mimeType;
    std::vector<uint8_t> data;
};

struct SoundFileFacts {
    SoundContainer container = SoundContainer::Wav;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    // The length the header states, also when the file is too short to hold it (a WAV cut
    // short): the sound read is judged by it.
    int64_t claimedFrames = 0;
    // The length to pace progress by: the stated one, or for a WAV cut short a guess from the
    // bytes that are there.
    double estimatedSeconds = 0;
    // Frames in the longest coded unit: a FLAC frame as STREAMINFO states it, or for WAV the
    // packet the full engine reads at a time. Whole sound may end that much short of the claim.
    int framesPerUnit = 0;
    // WAV: tags only the full engine reads (an ID3 chunk, an INFO list that doesn't take apart
    // cleanly or comes twice).
    bool hasOtherTags = false;
    // The file's text tags as stored. WAV: the INFO list's entries, by their four-letter names
    // ("INAM"), each value up to its first NUL byte. FLAC: every Vorbis comment, name and value
    // split at the first '='; a comment without one keeps an empty name and its whole text.
    std::vector<std::pair<std::string, std::string>> comments;
    int pictureCount = 0;
    std::optional<SoundPicture> firstPicture;  // FLAC: the first PICTURE block

    double claimedSeconds() const { return sampleRate > 0 ? double(claimedFrames) / sampleRate : 0; }
};

// The facts of a plain WAV or FLAC file; nothing for any other file, a damaged header, or one
// the system won't let us read. Never throws.
std::optional<SoundFileFacts> inspectSoundFile(const std::filesystem::path& file);

}  // namespace quarrix
