#include "platform/sound/sound_file.h"

#include "platform/free_with.h"

#include <FLAC/metadata.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>

namespace quarrix {

namespace {

using Chain = std::unique_ptr<FLAC__Metadata_Chain, FreeWith<FLAC__metadata_chain_delete>>;
using Iterator = std::unique_ptr<FLAC__Metadata_Iterator, FreeWith<FLAC__metadata_iterator_delete>>;

constexpr uint16_t PcmTag = 1;
constexpr uint16_t FloatTag = 3;
constexpr uint16_t ExtensibleTag = 0xFFFE;
// The tail every WAVE_FORMAT_EXTENSIBLE sub-format GUID shares after its two-byte format tag.
constexpr std::array<uint8_t, 14> GuidTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t word(const uint8_t* bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }
uint32_t longWord(const uint8_t* bytes) { return uint32_t(word(bytes)) | uint32_t(word(bytes + 2)) << 16; }

// The channel mask of the usual layout for a count: centre alone, or front left and right. A
// WAV stating any other makes the full engine move or mix its channels.
uint32_t usualMask(int channels) { return channels == 1 ? 0x4 : 0x3; }

// Reads the "fmt " chunk's sample format into `facts`; false when it isn't a plain one.
bool readFormat(const std::vector<uint8_t>& chunk, SoundFileFacts& facts) {
    if (chunk.size() < 16) return false;
    uint16_t tag = word(&chunk[0]);
    facts.channels = word(&chunk[2]);
    facts.sampleRate = int(longWord(&chunk[4]));
    const uint16_t blockAlign = word(&chunk[12]);
    facts.bitsPerSample = word(&chunk[14]);
    if (tag == ExtensibleTag) {
        if (chunk.size() < 40 || word(&chunk[16]) < 22) return false;
        const uint16_t validBits = word(&chunk[18]);
        const uint32_t mask = longWord(&chunk[20]);
        if (validBits != facts.bitsPerSample || (mask != 0 && mask != usualMask(facts.channels))) return false;
        if (std::memcmp(&chunk[26], GuidTail.data(), GuidTail.size()) != 0) return false;
        tag = word(&chunk[24]);
    }
    facts.isFloat = tag == FloatTag;
    const bool isPlainInteger = tag == PcmTag && (facts.bitsPerSample == 16 || facts.bitsPerSample == 24);
    const bool isPlainFloat = facts.isFloat && facts.bitsPerSample == 32;
    return (isPlainInteger || isPlainFloat) && (facts.channels == 1 || facts.channels == 2) && facts.sampleRate > 0 &&
           blockAlign == facts.channels * facts.bitsPerSample / 8;
}

// The entries of an INFO list (`list` holds what follows its "INFO" type); false when the list
// doesn't divide into whole entries.
bool readInfoList(const std::vector<uint8_t>& list, SoundFileFacts& facts) {
    size_t at = 0;
    while (at + 8 <= list.size()) {
        const std::string id(reinterpret_cast<const char*>(&list[at]), 4);
        size_t size = longWord(&list[at + 4]);
        at += 8;
        if (size > list.size() - at) return false;
        size += size % 2 == 1 && at + size < list.size() ? 1 : 0;  // the pad byte is read with the value
        std::string value(reinterpret_cast<const char*>(&list[at]), size);
        value.resize(std::min(value.find('\0'), value.size()));
        if (id.find('\0') != std::string::npos) return false;
        facts.comments.emplace_back(id, value);
        at += size;
    }
    return at == list.size();
}

// Walks the RIFF chunks: the sample format, the data's stated size, and whether tags are there.
std::optional<SoundFileFacts> inspectWav(const std::filesystem::path& file, std::ifstream& in) {
    std::error_code error;
    SoundFileFacts facts;
    facts.container = SoundContainer::Wav;
    bool hasFormat = false;
    bool hasInfo = false;
    bool hasFact = false;
    std::optional<uint32_t> dataSize;
    uint64_t dataOffset = 0;
    uint8_t header[8];
    while (in.read(reinterpret_cast<char*>(header), 8)) {
        const std::string id(reinterpret_cast<const char*>(header), 4);
        const uint32_t size = longWord(header + 4);
        if (id == "fmt ") {
            if (hasFormat || dataSize || size > 1024) return std::nullopt;
            std::vector<uint8_t> chunk(size);
            if (!in.read(reinterpret_cast<char*>(chunk.data()), size) || !readFormat(chunk, facts)) return std::nullopt;
            hasFormat = true;
        } else {
            if (id == "data") {
                if (!hasFormat || dataSize) return std::nullopt;
                dataSize = size;
                dataOffset = uint64_t(in.tellg());
            }
            hasFact = hasFact || id == "fact";
            // A broadcast extension (whose damage fails the whole file there), a video track
            // or a LIST too short for its type: the full engine's files.
            if (id == "bext" || id == "SMV0" || id == "XMA2" || (id == "LIST" && size < 4)) return std::nullopt;
            if (id == "id3 " || id == "ID3 ") facts.hasOtherTags = true;
            if (id == "LIST" && size <= 1 << 20) {
                std::vector<uint8_t> list(size);
                if (!in.read(reinterpret_cast<char*>(list.data()), size)) return std::nullopt;
                if (std::memcmp(list.data(), "INFO", 4) == 0) {
                    const bool isWhole = !hasInfo && readInfoList({list.begin() + 4, list.end()}, facts);
                    facts.hasOtherTags = facts.hasOtherTags || !isWhole;
                    hasInfo = true;
                }
            } else {
                facts.hasOtherTags = facts.hasOtherTags || id == "LIST" || id == "list";
                in.seekg(size, std::ios::cur);
            }
        }
        if (size % 2 == 1) in.seekg(1, std::ios::cur);  // chunks are padded to even sizes
    }
    // No size (0, or the streaming writers' 0xFFFFFFFF) and sizes that aren't whole frames leave
    // the length to guesswork, which is the full engine's.
    const uint32_t frameBytes = uint32_t(facts.channels * facts.bitsPerSample / 8);
    if (!dataSize || *dataSize == 0 || *dataSize == 0xFFFFFFFF || *dataSize % frameBytes != 0) return std::nullopt;
    facts.framesPerUnit = int(std::max<uint32_t>(4096 / frameBytes, 1));  // FFmpeg's WAV packets hold 4 KB
    const uint64_t fileSize = std::filesystem::file_size(file, error);
    if (error || fileSize <= dataOffset) return std::nullopt;
    const double byteRate = double(facts.sampleRate) * frameBytes;
    if (dataOffset + *dataSize <= fileSize) {
        facts.claimedFrames = *dataSize / frameBytes;
        facts.estimatedSeconds = facts.claimedSeconds();
        return facts;
    }
    // Cut short: the full engine then takes its length from a 'fact' chunk when there is one,
    // else guesses it from the bytes after the data's start for progress, and judges the sound
    // it reads by the length the data chunk states.
    if (hasFact) return std::nullopt;
    // Just under 2 GB is what writers that stream to a pipe leave there: no length.
    if (*dataSize < 0x7FFF0000) facts.claimedFrames = *dataSize / frameBytes;
    facts.estimatedSeconds = double(fileSize - dataOffset) / byteRate;
    return facts;
}

std::optional<SoundFileFacts> inspectFlac(const std::filesystem::path& file) {
    Chain chain(FLAC__metadata_chain_new());
    Iterator iterator(FLAC__metadata_iterator_new());
    if (!chain || !iterator || !FLAC__metadata_chain_read(chain.get(), file.c_str())) return std::nullopt;
    FLAC__metadata_iterator_init(iterator.get(), chain.get());
    SoundFileFacts facts;
    facts.container = SoundContainer::Flac;
    bool hasStreamInfo = false;
    do {
        const FLAC__StreamMetadata* block = FLAC__metadata_iterator_get_block(iterator.get());
        switch (block->type) {
        case FLAC__METADATA_TYPE_STREAMINFO: {
            const auto& info = block->data.stream_info;
            facts.sampleRate = int(info.sample_rate);
            facts.channels = int(info.channels);
            facts.bitsPerSample = int(info.bits_per_sample);
            facts.claimedFrames = int64_t(info.total_samples);
            facts.framesPerUnit = int(info.max_blocksize);
            hasStreamInfo = true;
            break;
        }
        case FLAC__METADATA_TYPE_VORBIS_COMMENT: {
            const auto& comments = block->data.vorbis_comment;
            for (FLAC__uint32 i = 0; i < comments.num_comments; ++i) {
                const auto& entry = comments.comments[i];
                const std::string text(reinterpret_cast<const char*>(entry.entry), entry.length);
                const size_t equals = text.find('=');
                if (equals == std::string::npos)
                    facts.comments.emplace_back(std::string(), text);
                else
                    facts.comments.emplace_back(text.substr(0, equals), text.substr(equals + 1));
            }
            break;
        }
        case FLAC__METADATA_TYPE_PICTURE: {
            const auto& picture = block->data.picture;
            if (facts.pictureCount++ == 0)
                facts.firstPicture = SoundPicture{picture.mime_type ? picture.mime_type : "",
                                                  std::vector<uint8_t>(picture.data, picture.data + picture.data_length)};
            break;
        }
        default:
            break;
        }
    } while (FLAC__metadata_iterator_next(iterator.get()));
    const bool isPlain = hasStreamInfo && (facts.channels == 1 || facts.channels == 2) && facts.sampleRate > 0 &&
                         (facts.bitsPerSample == 16 || facts.bitsPerSample == 24) && facts.claimedFrames > 0;
    if (!isPlain) return std::nullopt;
    facts.estimatedSeconds = facts.claimedSeconds();
    return facts;
}

}  // namespace

std::optional<SoundFileFacts> inspectSoundFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[12] = {};
    if (!in.read(magic, sizeof magic)) return std::nullopt;
    // The file's first bytes decide, as they do for the full engine: a FLAC stream behind an ID3
    // tag, or RF64, is left to it.
    if (std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "WAVE", 4) == 0) return inspectWav(file, in);
    if (std::memcmp(magic, "fLaC", 4) == 0) return inspectFlac(file);
    return std::nullopt;
}

}  // namespace quarrix
