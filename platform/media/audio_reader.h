// Decodes the sound of a file into one stream of interleaved float samples at a chosen rate and
// channel count. Several audio tracks are mixed into that one stream; more channels than asked
// for are mixed down (5.1 to stereo), fewer are spread. Blocks are handed out without a copy.
#pragma once

#include "platform/media/media_asset.h"
#include "platform/media/media_reader.h"
#include "platform/media/media_types.h"

#include <memory>
#include <optional>
#include <vector>

namespace quarrix {

struct AudioReaderSettings {
    int sampleRate = 44100;
    int channels = 2;
    int threads = 1;  // decoder threads; 0 lets FFmpeg choose
};

class AudioReader : public MediaReader {
public:
    // Reads the tracks with the given stream indices (every audio track when empty). Throws
    // MediaFailure when the file, a decoder or the mixing graph cannot be set up.
    AudioReader(const MediaAsset& asset, const std::vector<int>& trackIndices, AudioReaderSettings settings);
    ~AudioReader() override;
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    // The next block, valid until the next call; nothing at the end of the sound or after a
    // failure (see isFailed()). Damaged packets are skipped, as players do, and noted (see
    // hasPassedOverDamage()).
    std::optional<AudioBlock> next();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace quarrix
