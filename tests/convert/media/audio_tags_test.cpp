/*
 * Pins down the ID3 tag that MP3Writer builds from AudioTags, down to single bytes, and then the
 * exchange of tags with container metadata. The two directions treat text differently: the ID3
 * writer trims it and shortens the year, while the container side and the reader pass it on
 * unchanged. Most ID3 tests split the finished tag back into frames with framesOf and compare the
 * payloads.
 */
#include "convert/media/audio_tags.h"
#include "convert/media/mp3_writer.h"

#include <gtest/gtest.h>

namespace quarrix {

namespace {

using Bytes = std::vector<uint8_t>;

// A text payload starts with 0x01, which announces UTF-16 with a byte order mark, and the mark FF
// FE says that the low byte comes first.
Bytes textPayload(std::initializer_list<uint8_t> utf16) {
    Bytes payload{0x01, 0xFF, 0xFE};
    payload.insert(payload.end(), utf16);
    return payload;
}

// The frames inside a tag, by identifier, in order.
std::vector<std::pair<std::string, Bytes>> framesOf(const Bytes& tag) {
    std::vector<std::pair<std::string, Bytes>> frames;
    // Skips the tag's own header of ten bytes.
    size_t at = 10;
    while (at + 10 <= tag.size()) {
        // A frame's size is a plain big-endian number with eight bits per byte, unlike the size in
        // the tag header, which uses seven.
        const size_t size = size_t(tag[at + 4]) << 24 | size_t(tag[at + 5]) << 16 | size_t(tag[at + 6]) << 8 | tag[at + 7];
        frames.emplace_back(std::string(tag.begin() + long(at), tag.begin() + long(at) + 4),
                            Bytes(tag.begin() + long(at) + 10, tag.begin() + long(at + 10 + size)));
        // Each frame has ten bytes before its payload: four of identifier, four of size and two of
        // flags. The size counts only the payload.
        at += 10 + size;
    }
    return frames;
}

}  // namespace

TEST(ID3Tag, AbcTitleIsTheExactTwentyNineBytes) {
    AudioTags tags;
    // Three letters give 10 bytes of tag header, 10 of frame header and 9 of payload (1 + 2 + 3 ×
    // 2), 29 in all.
    tags.title = "abc";
    const Bytes expected{0x49, 0x44, 0x33, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x13, 0x54, 0x49, 0x54, 0x32, 0x00,
                         0x00, 0x00, 0x09, 0x00, 0x00, 0x01, 0xFF, 0xFE, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00};
    EXPECT_EQ(MP3Writer::id3(tags), expected);
}

TEST(ID3Tag, NoTagsOrOnlyBlankTextsMakeNoTagAtAll) {
    EXPECT_TRUE(MP3Writer::id3(AudioTags{}).empty());
    AudioTags blank;
    blank.title = "   ";
    blank.artist = "\n";
    blank.artwork = Bytes{};
    EXPECT_TRUE(MP3Writer::id3(blank).empty());
    // The fields are set, though blank, and that is enough for isEmpty to say no. An AudioTags
    // that is not empty can therefore still produce no tag.
    EXPECT_FALSE(blank.isEmpty());
}

TEST(ID3Tag, TextsAreTrimmedAndEncodedAsUtf16) {
    struct Case {
        const char* name;
        std::string title;
        Bytes payload;
    };
    // Units are written low byte first, so 0xE9 becomes E9 00. A character beyond the basic plane
    // takes two units, four bytes in all.
    const Case cases[] = {
        {"spaces and a line break around", "  Song\n", textPayload({0x53, 0, 0x6F, 0, 0x6E, 0, 0x67, 0})},
        {"beyond the basic plane as a surrogate pair", "\xF0\x9F\x8E\xB5", textPayload({0x3C, 0xD8, 0xB5, 0xDF})},
        {"accented letter", "\xC3\xA9", textPayload({0xE9, 0x00})},
        {"no-break spaces count as spaces", "\xC2\xA0x\xE2\x80\x83", textPayload({0x78, 0x00})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AudioTags tags;
        tags.title = c.title;
        const auto frames = framesOf(MP3Writer::id3(tags));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].first, "TIT2");
        EXPECT_EQ(frames[0].second, c.payload);
    }
}

TEST(ID3Tag, YearIsTrimmedThenCutToFourCharacters) {
    struct Case {
        const char* year;
        Bytes payload;
    };
    // The order matters for "  2001": cutting first would keep only the two spaces and "20". A
    // year shorter than four characters is not padded.
    const Case cases[] = {
        {"1999-12-31T00:00:00Z", textPayload({'1', 0, '9', 0, '9', 0, '9', 0})},
        {"  2001", textPayload({'2', 0, '0', 0, '0', 0, '1', 0})},
        {"2019-05-03", textPayload({'2', 0, '0', 0, '1', 0, '9', 0})},
        {"87", textPayload({'8', 0, '7', 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        AudioTags tags;
        tags.year = c.year;
        const auto frames = framesOf(MP3Writer::id3(tags));
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].first, "TYER");
        EXPECT_EQ(frames[0].second, c.payload);
    }
}

TEST(ID3Tag, FramesComeInFixedOrderWithAFrontCoverOfTheRightType) {
    const Bytes png{0x89, 0x50, 0x4E, 0x47, 0x0D};
    const Bytes jpeg{0xFF, 0xD8, 0xFF};
    // AudioTags holds no picture type, so the writer has to find it from the first bytes of the
    // artwork.
    for (const auto& [artwork, mime] : {std::pair{png, std::string("image/png")}, std::pair{jpeg, std::string("image/jpeg")}}) {
        SCOPED_TRACE(mime);
        AudioTags tags{"T", "A", "B", "2020", artwork};
        const Bytes tag = MP3Writer::id3(tags);
        const auto frames = framesOf(tag);
        ASSERT_EQ(frames.size(), 5u);
        EXPECT_EQ(frames[0].first, "TIT2");
        EXPECT_EQ(frames[1].first, "TPE1");
        EXPECT_EQ(frames[2].first, "TALB");
        EXPECT_EQ(frames[3].first, "TYER");
        EXPECT_EQ(frames[4].first, "APIC");
        Bytes apic{0x00};
        apic.insert(apic.end(), mime.begin(), mime.end());
        // The zero ends the type text, 3 marks a front cover, and the last zero is an empty
        // description.
        apic.insert(apic.end(), {0x00, 0x03, 0x00});
        apic.insert(apic.end(), artwork.begin(), artwork.end());
        EXPECT_EQ(frames[4].second, apic);
        // The syncsafe size covers exactly the frames.
        const size_t size = size_t(tag[6]) << 21 | size_t(tag[7]) << 14 | size_t(tag[8]) << 7 | tag[9];
        // The stored size leaves out the ten bytes of the tag header.
        EXPECT_EQ(size, tag.size() - 10);
    }
}

TEST(ID3Tag, SyncsafeSizeUsesSevenBitsPerByte) {
    AudioTags tags;
    tags.artwork = Bytes(200, 0xAB);  // frame area of 10 + 1 + 10 + 3 + 200 = 224 bytes
    const Bytes tag = MP3Writer::id3(tags);
    // 224 is 1 × 128 + 96, so the last two size bytes are 1 and 96. With eight bits per byte they
    // would be 0 and 224.
    EXPECT_EQ(tag[8], 0x01);
    EXPECT_EQ(tag[9], 224 - 128);
}

TEST(ItunesMetadata, KeepsTextsAsTheyAreAndCarriesTheCover) {
    AudioTags tags;
    tags.title = "  ";
    tags.year = "2019-05-03";
    tags.artwork = Bytes{1, 2, 3};
    const ContainerMetadata metadata = AudioOps::itunesMetadata(tags);
    // Here a blank title is kept and the date is not cut to a year; the fields that are unset give
    // no entry.
    const std::vector<std::pair<std::string, std::string>> expected{{"title", "  "}, {"date", "2019-05-03"}};
    EXPECT_EQ(metadata.tags, expected);
    EXPECT_EQ(metadata.coverArt, tags.artwork);
    EXPECT_TRUE(AudioOps::itunesMetadata(AudioTags{}).tags.empty());
}

TEST(AudioTagsReading, TakesTheCommonKeysAndFallsBackToYear) {
    MediaMetadata metadata;
    metadata.tags = {{"title", " Song "}, {"artist", "Band"}, {"album", "Record"}, {"year", "1987"}, {"genre", "x"}};
    metadata.coverArt = Bytes{9};
    const AudioTags tags = AudioOps::tags(metadata);
    EXPECT_EQ(tags, (AudioTags{" Song ", "Band", "Record", "1987", Bytes{9}}));
    // Once both keys are present, the date wins over the year, and it is passed on in full;
    // shortening is left to the ID3 writer.
    metadata.tags["date"] = "2001-02-03";
    EXPECT_EQ(AudioOps::tags(metadata).year, "2001-02-03");
}

}  // namespace quarrix
