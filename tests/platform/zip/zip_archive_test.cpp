/*
 * Writes archives, reads them back and checks that unsuitable ones are refused with the right kind
 * of failure. Well-formed archives come from writeArchive, while ZipBuilder makes entries with a
 * chosen mode or a false declared size. Reading is tested both whole, through readArchive with
 * optional limits, and entry by entry, through ArchiveReader, which can deliver an entry in
 * pieces.
 */
#include "platform/zip/zip_archive.h"

#include "support/temp_folder.h"
#include "support/zip_builder.h"

#include <gtest/gtest.h>

namespace quarrix::zip {
namespace {

using testing::TempFolder;
using testing::ZipBuilder;

TEST(ZipArchive, EntryNamesThatWouldLeaveTheFolderAreRefused) {
    struct Case {
        const char* name;
        std::optional<std::string> expected;
    };
    // Accepted names come back normalised: "." parts, doubled slashes and a trailing slash
    // disappear. Two dots matter only as a whole path part, so "a..b/c" passes, while
    // "animations/../../evil" goes one folder down and two up. "./" is refused because nothing is
    // left of it.
    const Case cases[] = {
        {"animations/a.json", "animations/a.json"},
        {"./images//pic.png", "images/pic.png"},
        {"images/", "images"},
        {"a..b/c", "a..b/c"},
        {"../evil.json", std::nullopt},
        {"animations/../../evil", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"C:evil", std::nullopt},
        {"..\\evil", std::nullopt},
        {"a\nb", std::nullopt},
        {"./", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(safeEntryName(c.name), c.expected);
    }
}

TEST(ZipArchive, WritesAndReadsBackEntriesInOrder) {
    TempFolder folder;
    const std::string picture(3000, 'x');
    const std::vector<Entry> entries{{"manifest.json", "{}", false},
                                     {"animations", {}, true},
                                     {"animations/intro.json", std::string(5000, '{'), false},
                                     {"images/pic.png", picture, false},
                                     {"empty.txt", {}, false}};
    writeArchive(folder / "out.lottie", entries);
    const auto read = readArchive(folder / "out.lottie");
    // Must stop the test on a mismatch, as the loop indexes read by the positions in entries.
    ASSERT_EQ(read.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(read[i].name, entries[i].name);
        EXPECT_EQ(read[i].data, entries[i].data);
        EXPECT_EQ(read[i].isFolder, entries[i].isFolder);
    }
    // Never over an existing file.
    EXPECT_THROW(writeArchive(folder / "out.lottie", entries), ZipFailure);
    // The refused write must also leave the first archive readable.
    EXPECT_EQ(readArchive(folder / "out.lottie").size(), entries.size());
}

TEST(ZipArchive, PicturesAreDeflatedOnlyWhenThatIsSmaller) {
    TempFolder folder;
    std::string noise(20000, '\0');
    std::uint32_t state = 7;
    // A fixed seed and wrapping 32-bit arithmetic give the same bytes on every run. The shift
    // keeps the top byte, which varies far less regularly than the low bits and leaves deflate
    // nothing to shorten.
    for (char& c : noise) c = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
    const std::string plain(20000, 'x');  // a picture saved with no compression to speak of
    writeArchive(folder / "plain.lottie", {{"images/a.png", plain, false}});
    writeArchive(folder / "noise.lottie", {{"images/a.jpg", noise, false}});
    EXPECT_LT(std::filesystem::file_size(folder / "plain.lottie"), 1000u);
    // Stored: deflate could only add to it.
    EXPECT_LT(std::filesystem::file_size(folder / "noise.lottie"), noise.size() + 200);
    EXPECT_EQ(readArchive(folder / "noise.lottie").at(0).data, noise);
    EXPECT_EQ(readArchive(folder / "plain.lottie").at(0).data, plain);
}

TEST(ZipArchive, HostileOrDamagedArchivesFailWithTheirKind) {
    TempFolder folder;
    using Kind = ZipFailure::Kind;
    struct Case {
        const char* name;
        std::string bytes;
        Kind expected;
    };
    // The cut-short case drops the last 10 bytes of this. That breaks the end-of-central-directory
    // record, which is at least 22 bytes long and is needed to recognise a zip, hence NotZip
    // rather than Damaged.
    const std::string archive = ZipBuilder().add("a.json", "{}").bytes();
    // Modes are octal Unix modes: 020644 is a character device with ordinary permissions. The
    // entry declaring 10 GB holds only two bytes, so it has to be refused for its declared size.
    // The opposite case declares 4 bytes but holds 10, and counts as damage.
    const Case cases[] = {
        {"text file", "just some text, not an archive", Kind::NotZip},
        {"empty file", "", Kind::NotZip},
        {"symbolic link", ZipBuilder().add("animations/a.json", "/etc/passwd", ZipBuilder::symbolicLink).bytes(),
         Kind::UnsafeEntry},
        {"device", ZipBuilder().add("dev", "", 020644).bytes(), Kind::UnsafeEntry},
        {"parent folder", ZipBuilder().add("../a.json", "{}").bytes(), Kind::UnsafeName},
        {"absolute", ZipBuilder().add("/tmp/a.json", "{}").bytes(), Kind::UnsafeName},
        {"10 GB declared", ZipBuilder().add("big.json", "{}", ZipBuilder::regularFile, 10'000'000'000ull).bytes(),
         Kind::TooLarge},
        {"data longer than declared", ZipBuilder().add("a.json", "0123456789", ZipBuilder::regularFile, 4).bytes(),
         Kind::Damaged},
        {"cut short", archive.substr(0, archive.size() - 10), Kind::NotZip},
        {"duplicate names", ZipBuilder().add("a.json", "1").add("a.json", "2").bytes(), Kind::Damaged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder.file("in.zip", c.bytes);
        try {
            readArchive(file);
            // Reached only when nothing was thrown; without it, an archive accepted by mistake
            // would pass.
            ADD_FAILURE() << "read without error";
        } catch (const ZipFailure& failure) {
            EXPECT_EQ(failure.kind(), c.expected) << failure.what();
        }
    }
}

TEST(ZipArchive, LimitsCountEntriesAndTotalSize) {
    TempFolder folder;
    const auto file = ZipBuilder().add("a", std::string(600, 'a')).add("b", std::string(600, 'b')).write(folder / "in.zip");
    // Both limits are inclusive: two entries of 600 bytes meet them exactly.
    EXPECT_EQ(readArchive(file, {2, 1200}).size(), 2u);
    struct Case {
        ReadLimits limits;
        ZipFailure::Kind kind;
        std::uint64_t amount;  // what the refusal names: entries or bytes
    };
    // Each case lowers one limit by one, so only that limit can trigger. The amount is what the
    // archive holds, not the limit: 2 entries against 1 allowed, 1200 bytes against 1199.
    const Case cases[] = {{{1, 1200}, ZipFailure::Kind::TooManyEntries, 2}, {{2, 1199}, ZipFailure::Kind::TooLarge, 1200}};
    for (const auto& c : cases) {
        try {
            readArchive(file, c.limits);
            ADD_FAILURE() << "read over the limits";
        } catch (const ZipFailure& failure) {
            EXPECT_EQ(failure.kind(), c.kind);
            EXPECT_EQ(failure.amount(), c.amount);
        }
    }
}

// A large entry is read in pieces as it is inflated; what comes out is checked against what the
// archive declares as it comes.
TEST(ZipArchive, ReaderStreamsOneEntryInPieces) {
    TempFolder folder;
    std::string large;
    // Numbered lines make a lost, repeated or swapped piece show up in the comparison.
    for (int line = 0; large.size() < 300'000; ++line) large += "line " + std::to_string(line) + "\n";
    writeArchive(folder / "in.zip", {{"small.txt", "hello", false}, {"large.txt", large, false}});
    const ArchiveReader reader(folder / "in.zip");
    EXPECT_EQ(reader.fileSize("large.txt"), large.size());
    EXPECT_EQ(reader.fileSize("missing.txt"), std::nullopt);
    EXPECT_EQ(reader.read("small.txt"), "hello");
    std::string streamed;
    std::size_t pieces = 0;
    reader.stream("large.txt", [&](std::string_view piece) {
        streamed += piece;
        ++pieces;
    });
    EXPECT_EQ(streamed, large);
    EXPECT_GT(pieces, 1u);

    // Built outside the try block: opening must succeed, and the mismatch of 10 bytes against 4
    // declared has to surface from stream().
    const ArchiveReader lying(ZipBuilder().add("a.xml", "0123456789", ZipBuilder::regularFile, 4).write(folder / "lying.zip"));
    try {
        lying.stream("a.xml", [](std::string_view) {});
        ADD_FAILURE() << "read past its declared size";
    } catch (const ZipFailure& failure) {
        EXPECT_EQ(failure.kind(), ZipFailure::Kind::Damaged);
    }
}

}  // namespace
}  // namespace quarrix::zip
