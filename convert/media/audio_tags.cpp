#include "convert/media/audio_tags.h"

namespace quarrix {

namespace {

std::optional<std::string> firstOf(const MediaMetadata& metadata, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        if (auto found = metadata.tags.find(key); found != metadata.tags.end()) return found->second;
    return std::nullopt;
}

}  // namespace

AudioTags AudioOps::tags(const MediaMetadata& metadata) {
    AudioTags tags;
    tags.artwork = metadata.coverArt;
    tags.title = firstOf(metadata, {"title"});
    tags.artist = firstOf(metadata, {"artist"});
    tags.album = firstOf(metadata, {"album"});
    // ID3 (TYER, TDRC), MP4 (©day) and Vorbis comments (DATE) all arrive as "date"; a few
    // older tag formats call it "year".
    tags.year = firstOf(metadata, {"date", "year"});
    return tags;
}

ContainerMetadata AudioOps::itunesMetadata(const AudioTags& tags) {
    ContainerMetadata metadata;
    if (tags.title) metadata.tags.emplace_back("title", *tags.title);
    if (tags.artist) metadata.tags.emplace_back("artist", *tags.artist);
    if (tags.album) metadata.tags.emplace_back("album", *tags.album);
    if (tags.year) metadata.tags.emplace_back("date", *tags.year);
    metadata.coverArt = tags.artwork;
    return metadata;
}

}  // namespace quarrix
