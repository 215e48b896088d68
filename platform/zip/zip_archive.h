// ZIP archives read into memory (whole, or one entry at a time in pieces) and written from
// memory, over libzip. Archives come from outside, so reading is defensive: every entry name is
// checked (no absolute paths, no "..", no backslashes), links and device entries are refused, and
// the entry count and the uncompressed size are capped before anything is inflated; an entry that
// inflates to more than it declares is damaged. Nothing is ever extracted to disk, so a hostile
// name has nowhere to point.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix::zip {

class ZipFailure : public std::runtime_error {
public:
    enum class Kind {
        NotZip,          // not a ZIP archive at all, or a file that cannot be opened
        Damaged,         // a ZIP whose directory or data does not hold together
        Encrypted,       // an entry needs a password
        UnsafeEntry,     // a link, a device or other special file
        UnsafeName,      // a name that would reach outside the archive's folder
        TooManyEntries,  // over the entry count
        TooLarge,        // over the total size
        WriteFailed,     // the new archive could not be made or finished
    };

    ZipFailure(Kind kind, const std::string& detail, std::optional<std::string> reason = std::nullopt)
        : std::runtime_error(detail), m_kind(kind), m_reason(std::move(reason)) {}
    // TooLarge with the uncompressed bytes refused; TooManyEntries with the archive's entries.
    ZipFailure(Kind kind, const std::string& detail, std::uint64_t amount)
        : std::runtime_error(detail), m_kind(kind), m_amount(amount) {}
    Kind kind() const { return m_kind; }
    // For TooLarge and TooManyEntries: how many bytes or entries were refused; 0 when not known.
    std::uint64_t amount() const { return m_amount; }
    // For WriteFailed: the system's description of why ("No space left on device"), which may be
    // shown; none when libzip failed on its own.
    const std::optional<std::string>& reason() const { return m_reason; }

private:
    Kind m_kind;
    std::optional<std::string> m_reason;
    std::uint64_t m_amount = 0;
};

// One member of an archive. Folders have no data; their names carry no trailing slash.
struct Entry {
    std::string name;  // relative, "/"-separated, never empty
    std::string data;
    bool isFolder = false;
};

struct ReadLimits {
    std::size_t maxEntries = 10'000;
    // Uncompressed, all entries together. Real animations with their pictures stay far below;
    // parsing can briefly take a few times an entry's size, and several files run at once.
    std::uint64_t maxTotalBytes = 128ull << 20;
};

// The entry name as stored on disk inside a destination folder: "./" parts and doubled or
// trailing slashes are dropped. None when the name is absolute, holds a ".." part, a backslash,
// a drive prefix or a control character, or is empty.
std::optional<std::string> safeEntryName(std::string_view name);

// Every entry of the archive, in the archive's order. Throws ZipFailure.
std::vector<Entry> readArchive(const std::filesystem::path& file, const ReadLimits& limits = {});

// An archive open for reading its files one by one. Opening it checks every entry as above (names,
// kinds, encryption, the entry count, no name twice) without inflating any. The reader belongs to
// one thread at a time.
class ArchiveReader {
public:
    // Throws ZipFailure.
    explicit ArchiveReader(const std::filesystem::path& file, std::size_t maxEntries = ReadLimits{}.maxEntries);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // The uncompressed size the archive declares for the file of that cleaned name, or none when
    // it holds no such file.
    std::optional<std::uint64_t> fileSize(std::string_view name) const;
    // The whole file; empty when the archive holds no such file. Throws ZipFailure (Damaged).
    std::string read(std::string_view name) const;
    // The file's bytes handed to `sink` piece by piece, in order (at most 64 KB each), so that a
    // large file need not be held whole. Nothing when the archive holds no such file. Throws
    // ZipFailure (Damaged), and what `sink` throws.
    void stream(std::string_view name, const std::function<void(std::string_view)>& sink) const;

private:
    struct Contents;
    std::unique_ptr<Contents> m_contents;
};

// Only the entries of the archive whose cleaned names are in `names`, in the archive's order.
// Every name in the archive is still checked and counted, but only the chosen entries count
// towards the size limit and are inflated: a document's pictures need not be read to get at its
// text. Throws ZipFailure.
std::vector<Entry> readEntries(const std::filesystem::path& file, const std::vector<std::string>& names,
                               const ReadLimits& limits = {});

// Creates a new archive at `file` (which must not exist yet) holding `entries` in that order:
// each entry deflated where that makes it smaller and stored otherwise (compressed pictures
// mostly are); files get mode 0644
// and folders 0755. On failure nothing is left at `file`. Throws ZipFailure (WriteFailed).
void writeArchive(const std::filesystem::path& file, const std::vector<Entry>& entries);

}  // namespace quarrix::zip
