/*
 * Reads and writes ZIP archives over libzip and turns its errors into ZipFailure. Reading opens
 * the archive, turns its directory into a checked list of Planned entries, and then inflates the
 * wanted ones by index. readArchive and readEntries do this in one go through readChosen, while
 * ArchiveReader keeps the handle and the list between calls. Writing registers the entries'
 * buffers with libzip, which reads them in zip_close, so the buffers must stay alive and unchanged
 * until then.
 */
#include "platform/zip/zip_archive.h"
#include "platform/free_with.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace quarrix::zip {

namespace {

using ZipHandle = std::unique_ptr<zip_t, FreeWith<zip_discard>>;
using ZipFileHandle = std::unique_ptr<zip_file_t, FreeWith<zip_fclose>>;

// The system's words for an errno-carrying libzip error, else the library's own: for the
// detail only, never shown to the user as it is.
std::string describe(zip_error_t* error) {
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        return std::strerror(zip_error_code_system(error));
    return zip_error_strerror(error);
}

// The system's words alone, when the error is the system's.
std::optional<std::string> systemReason(zip_error_t* error) {
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        return std::string(std::strerror(zip_error_code_system(error)));
    return std::nullopt;
}

std::string describe(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text has to be copied out before zip_error_fini, which releases what the error object
    // holds.
    std::string text = describe(&error);
    zip_error_fini(&error);
    return text;
}

ZipHandle openForReading(const std::filesystem::path& file) {
    int code = 0;
    // ZIP_CHECKCONS asks libzip for stricter consistency checks while opening, so some damage
    // shows up here and not at the first read.
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    // The error code picks the kind: a missing file (ZIP_ER_NOENT) becomes NotZip, as does one
    // that cannot be read, while a code outside the list, such as ZIP_ER_INCONS, becomes Damaged.
    if (!archive) {
        // Without an end of central directory it is no archive at all; anything else found while
        // reading the directory (a name twice, inconsistent headers) is a damaged one.
        const bool isArchive = code != ZIP_ER_NOZIP && code != ZIP_ER_OPEN && code != ZIP_ER_NOENT &&
                               code != ZIP_ER_READ && code != ZIP_ER_SEEK;
        const auto kind = isArchive ? ZipFailure::Kind::Damaged : ZipFailure::Kind::NotZip;
        throw ZipFailure(kind, describe(code));
    }
    return ZipHandle(archive);
}

// The Unix file type an entry declares, when the archive was made on a Unix-like system.
std::optional<mode_t> unixFileType(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return std::nullopt;
    if (system != ZIP_OPSYS_UNIX) return std::nullopt;
    // The upper 16 bits hold the Unix mode. Attributes of 0xA1FF0000 shift down to 0xA1FF, and
    // masking with S_IFMT leaves 0xA000, a symbolic link.
    const mode_t type = (attributes >> 16) & S_IFMT;
    // A mode without type bits says nothing about the kind of entry, so it counts as undeclared
    // and the trailing slash alone decides in checkedEntries.
    if (type == 0) return std::nullopt;
    return type;
}

bool isCompressedPicture(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string extension(name.substr(dot + 1));
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 0x7F can be where char is signed.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "png" || extension == "jpg" || extension == "jpeg" || extension == "gif" ||
           extension == "webp";
}

// Whether deflate at the level the archive uses makes `data` smaller. Compressed pictures
// usually gain nothing, yet a PNG saved with little effort or a JPEG with long metadata may.
bool deflateHelps(const std::string& data) {
    z_stream stream{};
    // Window bits of -15 give raw deflate without a zlib header, the form ZIP entries use. Level 9
    // must match the level writeArchive sets, or the trial measures something else. If zlib cannot
    // start, the answer is false and the picture is stored.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // With room for deflateBound bytes, a single deflate call with Z_FINISH can complete the
    // stream, so no output loop is needed.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const auto size = stream.total_out;
    deflateEnd(&stream);
    // Equal size counts as no gain: 1000 bytes that deflate to 1000 are stored, which saves the
    // reader the inflating.
    return result == Z_STREAM_END && size < data.size();
}

// Stored as is when deflate would not make it smaller: every entry costs its least.
bool isStoredAsIs(const Entry& entry) {
    // The order of the tests keeps the cost down: the trial compression runs just for non-empty
    // entries with a picture extension, and what it produces is thrown away.
    return entry.data.empty() || (isCompressedPicture(entry.name) && !deflateHelps(entry.data));
}

}  // namespace

// Splits at "/" and joins the parts worth keeping. "./a//b/" gives the parts ".", "a", "", "b" and
// "", and comes out as "a/b"; "a/../b" is refused outright, not resolved to "b".
std::optional<std::string> safeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/') return std::nullopt;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
        return std::nullopt;  // "C:…"
    for (const char c : name)
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
    std::string cleaned;
    std::size_t start = 0;
    // The bound is <= so that the empty part after a trailing slash gets a turn too. For "a/" the
    // second turn starts at 2, the size, finds an empty part and sets start to 3, which ends the
    // loop.
    while (start <= name.size()) {
        const auto end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") {
            if (!cleaned.empty()) cleaned += '/';
            cleaned += part;
        }
        start = end + 1;
    }
    // Names such as "." or "./" pass the checks above and yet leave nothing to call the entry by.
    if (cleaned.empty()) return std::nullopt;
    return cleaned;
}

namespace {

// What reading needs to know about one checked entry. `index` is libzip's position and the way to
// open it, `name` is the cleaned name that lookups compare with, and `size` is what the directory
// declares, which the data may still contradict.
struct Planned {
    zip_uint64_t index;
    std::string name;
    zip_uint64_t size;
    bool isFolder;
};

// Opens the archive and checks every entry, before a single byte is inflated.
std::vector<Planned> checkedEntries(zip_t* archive, std::size_t maxEntries) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0) throw ZipFailure(ZipFailure::Kind::Damaged, "no entry count");
    // The limit is tested before the reserve below, so the count an archive claims cannot ask for
    // more room than maxEntries allows.
    if (static_cast<std::uint64_t>(count) > maxEntries)
        throw ZipFailure(ZipFailure::Kind::TooManyEntries, "too many entries", static_cast<std::uint64_t>(count));
    std::vector<Planned> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
            throw ZipFailure(ZipFailure::Kind::Damaged, describe(zip_get_error(archive)));
        const std::string_view rawName = stat.name;
        const bool isFolder = rawName.back() == '/';
        if (const auto type = unixFileType(archive, index)) {
            // Just regular files and folders pass; a symbolic link or a device ends the whole
            // read, not this entry alone.
            if (*type != S_IFREG && *type != S_IFDIR) throw ZipFailure(ZipFailure::Kind::UnsafeEntry, std::string(rawName));
            // The mode and the trailing slash must agree: a name "a" whose mode says folder is
            // refused, as is "a/" with the mode of a file.
            if ((*type == S_IFDIR) != isFolder) throw ZipFailure(ZipFailure::Kind::UnsafeEntry, std::string(rawName));
        }
        // Cleaning drops the trailing slash, so isFolder had to be taken from the raw name before
        // this.
        auto name = safeEntryName(rawName);
        if (!name) throw ZipFailure(ZipFailure::Kind::UnsafeName, std::string(rawName));
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
            throw ZipFailure(ZipFailure::Kind::Encrypted, *name);
        // A folder is planned with size 0 whatever it declares, so it adds nothing to the total in
        // readChosen.
        entries.push_back({index, std::move(*name), isFolder ? 0 : stat.size, isFolder});
    }
    return entries;
}

// Two files of one name would make "the file" ambiguous.
void checkNamesDiffer(const std::vector<const Planned*>& chosen) {
    // Compares cleaned names, so "a/b" and "./a/b" collide although the archive spells them
    // differently. Sorting brings equal names together for adjacent_find. Folders are left out, so
    // one listed twice is no failure.
    std::vector<std::string_view> names;
    for (const Planned* item : chosen)
        if (!item->isFolder) names.push_back(item->name);
    std::sort(names.begin(), names.end());
    if (std::adjacent_find(names.begin(), names.end()) != names.end())
        throw ZipFailure(ZipFailure::Kind::Damaged, "duplicate entry names");
}

// The entry's bytes, in pieces of at most `pieceSize`, checked against the size it declares:
// reading on to the end makes libzip check the CRC and that nothing follows the declared size.
void inflate(zip_t* archive, const Planned& entry, std::size_t pieceSize,
             const std::function<void(std::string_view)>& sink) {
    ZipFileHandle file(zip_fopen_index(archive, entry.index, 0));
    if (!file) throw ZipFailure(ZipFailure::Kind::Damaged, describe(zip_get_error(archive)));
    // The extra byte keeps the buffer from being empty for an entry of 0 bytes: a read of length 0
    // would return 0 at once and look like the end of the data. With a pieceSize of 65536, an
    // entry of 10 bytes gets a buffer of 11.
    std::string piece(static_cast<std::size_t>(std::min<zip_uint64_t>(pieceSize, entry.size + 1)), '\0');
    zip_uint64_t done = 0;
    while (true) {
        const zip_int64_t count = zip_fread(file.get(), piece.data(), piece.size());
        if (count < 0) throw ZipFailure(ZipFailure::Kind::Damaged, describe(zip_file_get_error(file.get())));
        if (count == 0) break;
        done += static_cast<zip_uint64_t>(count);
        // Checked before the sink is called, so the sink gets no byte beyond the declared size. It
        // may still have received good-looking pieces when a later read fails, so a caller must
        // drop them if this throws.
        if (done > entry.size) throw ZipFailure(ZipFailure::Kind::Damaged, "entry longer than declared");
        sink(std::string_view(piece.data(), static_cast<std::size_t>(count)));
    }
    if (done < entry.size) throw ZipFailure(ZipFailure::Kind::Damaged, "entry shorter than declared");
}

constexpr std::size_t streamPieceSize = 64 * 1024;

std::string readWhole(zip_t* archive, const Planned& entry) {
    ZipFileHandle file(zip_fopen_index(archive, entry.index, 0));
    if (!file) throw ZipFailure(ZipFailure::Kind::Damaged, describe(zip_get_error(archive)));
    std::string data(static_cast<std::size_t>(entry.size), '\0');
    zip_uint64_t done = 0;
    // zip_fread may return fewer bytes than asked for, hence the loop; a 0 before the declared
    // size is reached means the data ran out early.
    while (done < entry.size) {
        const zip_int64_t count = zip_fread(file.get(), data.data() + done, entry.size - done);
        if (count < 0) throw ZipFailure(ZipFailure::Kind::Damaged, describe(zip_file_get_error(file.get())));
        if (count == 0) throw ZipFailure(ZipFailure::Kind::Damaged, "entry shorter than declared");
        done += static_cast<zip_uint64_t>(count);
    }
    char probe = 0;
    // One more read takes libzip to the end of the data, where it compares the CRC. 0 means the
    // entry ended as declared, 1 that it goes on, and a negative count that the check or the read
    // failed. An empty entry skips the loop above but still comes through here.
    const zip_int64_t extra = zip_fread(file.get(), &probe, 1);
    if (extra != 0)
        throw ZipFailure(ZipFailure::Kind::Damaged,
                         extra < 0 ? describe(zip_file_get_error(file.get())) : "entry longer than declared");
    return data;
}

std::vector<Entry> readChosen(const std::filesystem::path& file, const ReadLimits& limits,
                              const std::vector<std::string>* chosen) {
    // A null `chosen` takes the whole archive. The work goes in two rounds: first sizes and names
    // of the chosen entries are checked, then they are inflated, so a refusal for size or a
    // duplicate costs no inflating.
    const ZipHandle archive = openForReading(file);
    const std::vector<Planned> entries = checkedEntries(archive.get(), limits.maxEntries);
    std::vector<const Planned*> planned;
    std::uint64_t total = 0;
    for (const Planned& entry : entries) {
        // Compares with cleaned names, so a caller must ask for "a/b", not "./a/b". A name the
        // archive lacks is no error; it is just absent from the result.
        if (chosen && std::find(chosen->begin(), chosen->end(), entry.name) == chosen->end()) continue;
        // Comparing with what is left avoids an overflow in the test, and total stays within the
        // limit, so the subtraction cannot wrap. With a limit of 100 and 60 taken, an entry of 50
        // exceeds the 40 left and is reported as 110.
        if (entry.size > limits.maxTotalBytes - total)
            throw ZipFailure(ZipFailure::Kind::TooLarge, entry.name, total + entry.size);
        total += entry.size;
        // The pointers stay valid because `entries` is const and lives until the function returns.
        planned.push_back(&entry);
    }
    checkNamesDiffer(planned);

    std::vector<Entry> read;
    read.reserve(planned.size());
    for (const Planned* item : planned) {
        Entry entry{item->name, {}, item->isFolder};
        if (!item->isFolder) entry.data = readWhole(archive.get(), *item);
        read.push_back(std::move(entry));
    }
    return read;
}

}  // namespace

// Defined here so that the header needs no libzip types. The list and the handle belong together:
// the indexes in `entries` mean something for this archive alone.
struct ArchiveReader::Contents {
    ZipHandle archive;
    std::vector<Planned> entries;

    const Planned* find(std::string_view name) const {
        std::vector<const Planned*> found;
        for (const Planned& entry : entries)
            if (!entry.isFolder && entry.name == name) found.push_back(&entry);
        // A name held by two files throws Damaged instead of picking one, so fileSize, read and
        // stream can each throw this for a name.
        checkNamesDiffer(found);
        return found.empty() ? nullptr : found.front();
    }
};

ArchiveReader::ArchiveReader(const std::filesystem::path& file, std::size_t maxEntries)
    : m_contents(std::make_unique<Contents>()) {
    // If either step throws, the destructor does not run, but the m_contents member is already
    // built and releases the handle.
    m_contents->archive = openForReading(file);
    m_contents->entries = checkedEntries(m_contents->archive.get(), maxEntries);
}

// Defaulted here and not in the header, because the unique_ptr needs the complete Contents to
// delete it.
ArchiveReader::~ArchiveReader() = default;

std::optional<std::uint64_t> ArchiveReader::fileSize(std::string_view name) const {
    const Planned* entry = m_contents->find(name);
    if (!entry) return std::nullopt;
    return entry->size;
}

std::string ArchiveReader::read(std::string_view name) const {
    const Planned* entry = m_contents->find(name);
    // A missing file and an empty one both give an empty string; fileSize tells them apart.
    if (!entry) return {};
    return readWhole(m_contents->archive.get(), *entry);
}

void ArchiveReader::stream(std::string_view name, const std::function<void(std::string_view)>& sink) const {
    const Planned* entry = m_contents->find(name);
    if (!entry) return;
    inflate(m_contents->archive.get(), *entry, streamPieceSize, sink);
}

std::vector<Entry> readArchive(const std::filesystem::path& file, const ReadLimits& limits) {
    return readChosen(file, limits, nullptr);
}

std::vector<Entry> readEntries(const std::filesystem::path& file, const std::vector<std::string>& names,
                               const ReadLimits& limits) {
    // The pointer is set even when `names` is empty, so an empty list gives no entries, not the
    // whole archive.
    return readChosen(file, limits, &names);
}

void writeArchive(const std::filesystem::path& file, const std::vector<Entry>& entries) {
    int code = 0;
    // ZIP_EXCL makes an existing file an error, so the removal after a failed zip_close does not
    // hit an archive that was there at the start.
    ZipHandle archive(zip_open(file.c_str(), ZIP_CREATE | ZIP_EXCL, &code));
    if (!archive) throw ZipFailure(ZipFailure::Kind::WriteFailed, describe(code));
    // `detail` is a finished string by the time the lambda runs, so it survives the reset that
    // frees the archive and its error. The lambda throws on each call, so the lines after a
    // fail(...) can rely on the step having worked.
    const auto fail = [&](std::string detail) {
        archive.reset();  // zip_discard writes nothing
        throw ZipFailure(ZipFailure::Kind::WriteFailed, std::move(detail));
    };
    for (const auto& entry : entries) {
        zip_int64_t index = -1;
        if (entry.isFolder) {
            index = zip_dir_add(archive.get(), entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The data stays owned by `entries`, which outlives zip_close below.
            zip_source_t* source = zip_source_buffer(archive.get(), entry.data.data(), entry.data.size(), 0);
            if (!source) fail(describe(zip_get_error(archive.get())));
            index = zip_file_add(archive.get(), entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            // zip_file_add takes over the source on success; after a failure it still belongs to
            // the caller and must be freed here.
            if (index < 0) zip_source_free(source);
        }
        if (index < 0) fail(describe(zip_get_error(archive.get())));
        const auto at = static_cast<zip_uint64_t>(index);
        const zip_uint32_t mode = entry.isFolder ? (S_IFDIR | 0755) : (S_IFREG | 0644);
        // The mode goes into the upper 16 bits, where unixFileType looks for it: a file's 0x81A4
        // becomes 0x81A40000.
        if (zip_file_set_external_attributes(archive.get(), at, 0, ZIP_OPSYS_UNIX, mode << 16) != 0)
            fail(describe(zip_get_error(archive.get())));
        if (!entry.isFolder) {
            const bool isStored = isStoredAsIs(entry);
            if (zip_set_file_compression(archive.get(), at, isStored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                         isStored ? 0 : 9) != 0)
                fail(describe(zip_get_error(archive.get())));
        }
    }
    // This is where libzip reads the buffers, compresses and writes. On failure the archive stays
    // allocated, so both texts are taken from it first and then it is discarded.
    if (zip_close(archive.get()) != 0) {
        const std::string detail = describe(zip_get_error(archive.get()));
        std::optional<std::string> reason = systemReason(zip_get_error(archive.get()));
        archive.reset();
        std::error_code ignored;
        // An error of the removal is ignored so that the caller hears why writing failed.
        std::filesystem::remove(file, ignored);
        throw ZipFailure(ZipFailure::Kind::WriteFailed, detail, std::move(reason));
    }
    (void)archive.release();  // zip_close freed it
}

}  // namespace quarrix::zip
