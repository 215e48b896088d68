/*
 * Wraps Linux file calls so that outputs land under their names without replacing what stands
 * there. A whole-file write fills a temporary file beside its target and then goes through the
 * same no-replace move that callers can use directly, with a fallback where the kernel or file
 * system can't do it in one step. Failures that matter to an output are thrown with their errno,
 * while queries and clean-up report through return values or stay silent. Held items tie clean-up
 * to a device and inode pair rather than to a name.
 */
#include "platform/fs/file_system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quarrix::fs {

FileSystemError::FileSystemError(int errorNumber, const std::string& what, stdfs::path path)
    : std::runtime_error(what + ": " + std::strerror(errorNumber)), m_errorNumber(errorNumber), m_path(std::move(path)) {}

bool FileSystemError::alreadyExists() const { return m_errorNumber == EEXIST; }

std::string FileSystemError::reason() const { return std::strerror(m_errorNumber); }

namespace {

// Called by number, so no C library wrapper is needed. Where the headers lack the number, ENOSYS
// sends moveNoReplace down the same fallback as a kernel without the call.
int renameNoReplace(const char* from, const char* to) {
#ifdef SYS_renameat2
    return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// Closes a descriptor on every path out of a scope.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }
    // Gives up ownership so the destructor won't close the descriptor again; writeFileNoReplace
    // needs this to check the result of close() itself.
    int release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Read from /proc rather than by setting and restoring umask(), which would race with other
// threads creating files in between.
mode_t processUmask() {
    // The value is octal text: a line ending in 0022 gives 022, which turns 0666 into 0644. It is
    // read once, so a later umask change goes unnoticed, and 022 stands in when the line is
    // absent.
    static const mode_t mask = [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
        return static_cast<mode_t>(022);
    }();
    return mask;
}

}  // namespace

void moveNoReplace(const stdfs::path& from, const stdfs::path& to) {
    if (renameNoReplace(from.c_str(), to.c_str()) == 0) return;
    int error = errno;
    // Only these two errors mean the flag or call may be unsupported; others, such as EEXIST, are
    // real answers and are thrown below.
    if (error == ENOSYS || error == EINVAL) {
        // Filesystems without RENAME_NOREPLACE: link() also refuses an existing target, and works
        // for files; folders (which cannot be hard-linked) get a check right before the rename.
        std::error_code ignored;
        if (!stdfs::is_directory(from, ignored)) {
            // The new name is made before the old one goes, so an interruption between the two
            // calls leaves the file with two names rather than none.
            if (::link(from.c_str(), to.c_str()) == 0) {
                ::unlink(from.c_str());
                return;
            }
            throw FileSystemError(errno, "couldn't move " + from.string() + " to " + to.string(), to);
        }
        // When access() fails with something other than ENOENT, the name can't be shown to be
        // free, so it is reported as taken.
        if (::access(to.c_str(), F_OK) == 0 || errno != ENOENT)
            throw FileSystemError(EEXIST, "couldn't move " + from.string() + " to " + to.string(), to);
        if (::rename(from.c_str(), to.c_str()) == 0) return;
        error = errno;
    }
    throw FileSystemError(error, "couldn't move " + from.string() + " to " + to.string(), to);
}

void writeFileNoReplace(const stdfs::path& to, std::string_view bytes) {
    // A bare file name has an empty parent, hence ".". The temporary file must share the target's
    // folder because a rename can't cross file systems.
    const stdfs::path folder = to.has_parent_path() ? to.parent_path() : stdfs::path(".");
    std::string pattern = (folder / ".quarrix-write-XXXXXX").string();
    // mkostemp writes the chosen characters over the X's, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    FileDescriptor fd(::mkostemp(buffer.data(), O_CLOEXEC));
    if (fd.get() < 0) throw FileSystemError(errno, "couldn't write " + to.string(), to);
    const stdfs::path temporary(buffer.data());
    // Takes the error by value because unlink() may change errno. It throws, so the code after a
    // call to it never runs.
    auto fail = [&](int error) {
        ::unlink(temporary.c_str());
        throw FileSystemError(error, "couldn't write " + to.string(), to);
    };
    size_t written = 0;
    // write() may take only part: of 10 bytes, if 6 go first, the next call starts at offset 6 and
    // asks for 4. Empty input skips the loop and yields an empty file.
    while (written < bytes.size()) {
        ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        written += static_cast<size_t>(n);
    }
    // Outputs are ordinary user files: 0666 less the umask, not mkostemp's private 0600.
    ::fchmod(fd.get(), 0666 & ~processUmask());
    // Flushed before the move, so the final name doesn't appear ahead of its contents.
    if (::fsync(fd.get()) != 0) fail(errno);
    // Some file systems report a delayed write error only at close, so this result counts as much
    // as a write's.
    if (::close(fd.release()) != 0) fail(errno);
    try {
        moveNoReplace(temporary, to);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

// Adding an entry takes both write and search permission on the folder. access() judges by the
// real user id, not the effective one.
bool isWritableFolder(const stdfs::path& folder) {
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Errors such as EACCES count as existing, since the name may be in use; only a missing entry or a
// non-folder in the path means free.
bool entryExists(const stdfs::path& path) noexcept {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

namespace {

// An absolute path with no ".", "..", empty or trailing component is already standard; most
// paths are, and the check is far cheaper than rebuilding them.
bool isStandard(const std::string& text) {
    if (text.empty() || text.front() != '/') return false;
    if (text.size() == 1) return true;
    if (text.back() == '/') return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '/') continue;
        const std::size_t next = text.find('/', i + 1);
        // In "/a//b" the slash at index 2 is followed by one at index 3, giving an empty
        // component, so the path needs rebuilding.
        const std::string_view component(text.data() + i + 1, (next == std::string::npos ? text.size() : next) - i - 1);
        if (component.empty() || component == "." || component == "..") return false;
    }
    return true;
}

}  // namespace

stdfs::path standardized(const stdfs::path& path) {
    if (isStandard(path.native())) return path;
    std::error_code ignored;
    stdfs::path result = stdfs::absolute(path, ignored).lexically_normal();
    // Normalizing keeps a trailing slash, which leaves the file name empty; the parent is then the
    // same path without it. The root has no relative part and stays "/".
    if (!result.has_filename() && result.has_relative_path()) result = result.parent_path();
    return result;
}

ItemInfo itemInfo(const stdfs::path& path) noexcept {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        ItemInfo missing;
        missing.errorNumber = errno;
        return missing;
    }
    // Filled by position, so this list must follow the order of the fields in ItemInfo.
    return {true, S_ISDIR(info.st_mode), static_cast<std::int64_t>(info.st_size),
            {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)}, 0};
}

bool forEachEntry(const std::string& folder,
                  void (*visit)(void* context, std::string_view name, EntryType type, FileId id), void* context) {
    const std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(folder.c_str()), ::closedir);
    if (!stream) return false;
    // The descriptor belongs to the stream and is closed with it, so it must not be closed here.
    const int folderDescriptor = ::dirfd(stream.get());
    struct stat folderInfo;
    if (::fstat(folderDescriptor, &folderInfo) != 0) return false;
    const auto device = static_cast<std::uint64_t>(folderInfo.st_dev);
    while (const dirent* entry = ::readdir(stream.get())) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        unsigned char type = entry->d_type;
        FileId id{device, static_cast<std::uint64_t>(entry->d_ino)};
        if (type == DT_UNKNOWN) {
            struct stat info;
            // An entry that can't be examined, for example because it has just been removed, is
            // skipped and the listing goes on.
            if (::fstatat(folderDescriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISREG(info.st_mode) ? DT_REG : S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : 0;
            id = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
        }
        const EntryType kind = type == DT_REG   ? EntryType::File
                               : type == DT_DIR ? EntryType::Folder
                               : type == DT_LNK ? EntryType::Link
                                                : EntryType::Other;
        // The name points into the stream's own storage and may be overwritten by the next
        // readdir(), so a visitor that keeps it must copy it.
        visit(context, name, kind, id);
    }
    return true;
}

bool createFolders(const stdfs::path& folder) {
    if (::mkdir(folder.c_str(), 0777) == 0) return true;
    int error = errno;
    // With only "/a" present, "/a/b/c" fails first, the recursion makes "/a/b", and the second
    // mkdir makes "c". A parent that can't be made throws from the inner call.
    if (error == ENOENT && folder.has_parent_path() && folder.parent_path() != folder) {
        createFolders(folder.parent_path());
        if (::mkdir(folder.c_str(), 0777) == 0) return true;
        error = errno;
    }
    if (error == ENOTDIR) {
        // Name the file that stands where a folder of the path should be.
        for (stdfs::path ancestor = folder.parent_path(); ancestor.has_relative_path(); ancestor = ancestor.parent_path()) {
            struct stat info;
            // For "/a/f/x/y" where f is a file, stat() fails on "/a/f/x" and the walk goes up to
            // "/a/f", which is the path reported.
            if (::stat(ancestor.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
                throw FileSystemError(ENOTDIR, "couldn't create the folder " + folder.string(), ancestor);
        }
    }
    if (error == EEXIST) {
        struct stat info;
        // stat() follows links, so a link to a folder is accepted as the folder.
        if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return false;
        throw FileSystemError(ENOTDIR, "couldn't create the folder " + folder.string(), folder);
    }
    throw FileSystemError(error, "couldn't create the folder " + folder.string(), folder);
}

void removeFolderIfEmpty(const stdfs::path& folder) noexcept { ::rmdir(folder.c_str()); }

// A symbolic link is removed itself; what it points to stays.
void removeQuietly(const stdfs::path& path) noexcept {
    std::error_code ignored;
    stdfs::remove_all(path, ignored);
}

std::optional<HeldItem> HeldItem::hold(const stdfs::path& path) noexcept {
    // O_PATH needs no read permission on the item, and together with O_NOFOLLOW it opens a link
    // itself instead of failing.
    const int descriptor = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    struct stat info;
    if (::fstat(descriptor, &info) != 0) {
        ::close(descriptor);
        return std::nullopt;
    }
    return HeldItem(descriptor, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino));
}

HeldItem::HeldItem(int descriptor, std::uint64_t device, std::uint64_t inode)
    : m_descriptor(descriptor), m_device(device), m_inode(inode) {}

// The source gets -1 so that only one object closes the descriptor.
HeldItem::HeldItem(HeldItem&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_device(other.m_device), m_inode(other.m_inode) {}

HeldItem& HeldItem::operator=(HeldItem&& other) noexcept {
    if (this != &other) {
        // The item held so far is let go first, or its descriptor would leak; the self-check keeps
        // that from closing the one being kept.
        if (m_descriptor >= 0) ::close(m_descriptor);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_device = other.m_device;
        m_inode = other.m_inode;
    }
    return *this;
}

HeldItem::~HeldItem() {
    if (m_descriptor >= 0) ::close(m_descriptor);
}

bool HeldItem::isAt(const stdfs::path& path) const noexcept {
    struct stat info;
    // lstat() matches how hold() opened the item: a link is compared as itself, not as its target.
    if (::lstat(path.c_str(), &info) != 0) return false;
    return static_cast<std::uint64_t>(info.st_dev) == m_device && static_cast<std::uint64_t>(info.st_ino) == m_inode;
}

void removeIfSame(const stdfs::path& path, const HeldItem& item) noexcept {
    if (item.isAt(path)) removeQuietly(path);
}

}  // namespace quarrix::fs
