// File operations every output goes through: private staging folders beside a destination,
// moves that never replace an existing item, and whole-file writes that never overwrite.
// Failures are thrown as FileSystemError, carrying errno so callers can choose their message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quarrix::fs {

namespace stdfs = std::filesystem;

class FileSystemError : public std::runtime_error {
public:
    FileSystemError(int errorNumber, const std::string& what, stdfs::path path = {});
    int errorNumber() const { return m_errorNumber; }
    // The item the failed operation was about (the destination of a move or write), if known.
    const stdfs::path& path() const { return m_path; }
    bool alreadyExists() const;
    // The system's description of the error, without the path ("No space left on device").
    std::string reason() const;

private:
    int m_errorNumber;
    stdfs::path m_path;
};

// Moves `from` to `to` only if nothing exists at `to` (renameat2 with RENAME_NOREPLACE): a plain
// rename would silently replace a file another program created in the meantime.
void moveNoReplace(const stdfs::path& from, const stdfs::path& to);

// Writes `bytes` to a temporary file beside `to`, flushes it, and moves it into place without
// replacing anything; on any failure nothing is left behind and nothing existing is touched.
void writeFileNoReplace(const stdfs::path& to, std::string_view bytes);

// Whether the current user may create entries in `folder` (an existing directory).
bool isWritableFolder(const stdfs::path& folder);

// Whether any entry exists at `path`, a dangling symbolic link included: a name is only free
// when nothing at all stands there, since a no-replace move refuses any existing entry.
bool entryExists(const stdfs::path& path) noexcept;

// The one spelling of a path: absolute (against the current folder), "." and ".." resolved
// lexically (links are not followed), no repeated or trailing separator. "photos/" and
// "./photos" both name the folder photos. Never touches the disk when the path is absolute.
stdfs::path standardized(const stdfs::path& path);

// Which file an item is, whatever path leads to it: a link, a second hard link or a path through
// a linked folder all give the one file's identity.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// What one stat() (following links) says about an item: whether it exists, whether it is a
// folder, its size in bytes and its identity. Never fails: an item that cannot be read does not
// exist, and `errorNumber` says why (ENOENT, EACCES, ELOOP…).
struct ItemInfo {
    bool exists = false;
    bool isFolder = false;
    std::int64_t size = 0;
    FileId id;
    int errorNumber = 0;
};
ItemInfo itemInfo(const stdfs::path& path) noexcept;

// One entry of a folder as the folder itself describes it: the type and the inode come from the
// directory data, with a stat (not following links) only where the file system leaves the type
// out; the device is the folder's own (only folders are mount points).
enum class EntryType { File, Folder, Link, Other };
// Calls `visit` with the name, type and identity of each entry of `folder` ("." and ".." left
// out), in the order the folder stores them. Returns false, having visited nothing, when the
// folder can't be opened; an error part-way ends the listing there.
template <typename Visit>
bool forEachEntry(const std::string& folder, Visit&& visit);
bool forEachEntry(const std::string& folder,
                  void (*visit)(void* context, std::string_view name, EntryType type, FileId id), void* context);

// Creates `folder` and its missing parents. Returns true when this call created `folder`
// itself, false when it already existed as a folder (made meanwhile by another worker, say).
// Throws FileSystemError when it cannot be made or something other than a folder stands there.
bool createFolders(const stdfs::path& folder);

// Removes `folder` only if it is empty, ignoring every error: one step, so an entry that
// appears meanwhile is never lost.
void removeFolderIfEmpty(const stdfs::path& folder) noexcept;

// Removes a file or a folder tree, ignoring every error.
void removeQuietly(const stdfs::path& path) noexcept;

// An item this program put in place, held open (O_PATH, nothing read or written) so the name can
// be told from anything put under it later. A name is only a label; clean-up compares the item
// standing there now with the one held, by device and inode — and since the item is held, its
// inode number can't be handed to a new file while we may still clean up.
class HeldItem {
public:
    // The item at `path` itself (a link is not followed); nothing when nothing is there.
    static std::optional<HeldItem> hold(const stdfs::path& path) noexcept;
    HeldItem(HeldItem&& other) noexcept;
    HeldItem& operator=(HeldItem&& other) noexcept;
    HeldItem(const HeldItem&) = delete;
    HeldItem& operator=(const HeldItem&) = delete;
    ~HeldItem();

    // Whether the item standing at `path` now is this one.
    bool isAt(const stdfs::path& path) const noexcept;

private:
    HeldItem(int descriptor, std::uint64_t device, std::uint64_t inode);
    int m_descriptor = -1;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
};

// Removes the item at `path` (a file, a link or a folder tree) only while it is still `item`;
// anything else standing there is left alone. Ignores every error.
void removeIfSame(const stdfs::path& path, const HeldItem& item) noexcept;

template <typename Visit>
bool forEachEntry(const std::string& folder, Visit&& visit) {
    return forEachEntry(
        folder,
        [](void* context, std::string_view name, EntryType type, FileId id) {
            (*static_cast<Visit*>(context))(name, type, id);
        },
        static_cast<void*>(&visit));
}

}  // namespace quarrix::fs
