// A song's title, artist, album, year and cover art, as read from a source and carried into the
// outputs that can hold them: an ID3v2.3 tag in MP3 files (MP3Writer::id3) and the container's
// own item list in M4A and MP4 files. WAV, AIFF and FLAC outputs carry none.
#pragma once

#include "platform/media/media_types.h"
#include "platform/media/media_writer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarrix {

struct AudioTags {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> year;  // as the file states it: "2019", "2019-05-03", …
    std::optional<std::vector<uint8_t>> artwork;  // the encoded picture

    // True when all five are absent; a present but empty text counts as present.
    bool isEmpty() const { return !title && !artist && !album && !year && !artwork; }
    bool operator==(const AudioTags&) const = default;
};

namespace AudioOps {

// Reads the tags from a file's metadata. Texts stay exactly as read. Never fails.
AudioTags tags(const MediaMetadata& metadata);

// The container items for M4A and MP4 outputs, each present field unchanged (no trimming).
ContainerMetadata itunesMetadata(const AudioTags& tags);

}  // namespace AudioOps

}  // namespace quarrix
