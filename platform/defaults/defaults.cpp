/*
 * Keeps small JSON settings files and rewrites them whole on a change. Reads go through readObject
 * on each call with no cache, so a value stored by another process shows up on the next read.
 * setValue and removeValue share update, which reads the object, alters one key and hands the text
 * to replaceAtomically. Readers take no lock: the rename gives them either the old file or the new
 * one.
 */
#include "platform/defaults/defaults.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace quarrix {
namespace {

// Read-modify-write of a domain file must not interleave between threads of this process.
std::mutex& writeMutex() {
    static std::mutex mutex;
    return mutex;
}

enum class FileState { Missing, Unreadable, Object };

FileState readObject(const std::filesystem::path& file, nlohmann::json& object) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        std::error_code error;
        return std::filesystem::exists(file, error) ? FileState::Unreadable : FileState::Missing;
    }
    std::ostringstream contents;
    contents << stream.rdbuf();
    // With exceptions off, bad or empty text yields a discarded value, which is no object and so
    // ends as Unreadable, as does valid JSON such as `[1]`.
    object = nlohmann::json::parse(contents.str(), nullptr, /*allow_exceptions=*/false);
    return object.is_object() ? FileState::Object : FileState::Unreadable;
}

bool writeAll(int descriptor, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // write may take fewer bytes than asked: of 100 bytes, 60 may go first, and the next round
        // sends the other 40 from offset 60.
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// Writes into a private temporary file beside `file` and renames it over `file`.
bool replaceAtomically(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code error;
    const auto folder = file.parent_path();
    if (!std::filesystem::is_directory(folder, error)) {
        std::filesystem::create_directories(folder, error);
        if (error) return false;
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
    }
    // The temporary file sits in the target's folder because rename cannot cross file systems.
    // mkstemp overwrites the six X's in `pattern`, so the later rename and unlink use the real
    // name.
    std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkstemp(pattern.data());  // created with mode 0600
    if (descriptor < 0) return false;
    // The bytes are synced before the rename, so that the final name does not come to point at
    // contents a crash could still lose.
    const bool written = ::fchmod(descriptor, S_IRUSR | S_IWUSR) == 0 && writeAll(descriptor, bytes) &&
                         ::fsync(descriptor) == 0;
    // Closed even when writing failed, so the descriptor does not leak.
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed || ::rename(pattern.c_str(), file.c_str()) != 0) {
        ::unlink(pattern.c_str());
        return false;
    }
    return true;
}

}  // namespace

Defaults::Defaults(std::filesystem::path file, Access access) : m_file(std::move(file)), m_access(access) {}

std::filesystem::path Defaults::folder() {
    // A relative XDG_CONFIG_HOME is invalid under the XDG base directory rules and is ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::filesystem::path(config) / "quarrix";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/") / ".config" / "quarrix";
}

Defaults Defaults::standard() { return domain("quarrix", Access::ReadWrite); }

Defaults Defaults::domain(std::string_view name, Access access) {
    return Defaults(folder() / (std::string(name) + ".json"), access);
}

std::optional<nlohmann::json> Defaults::value(std::string_view key) const {
    nlohmann::json object;
    switch (readObject(m_file, object)) {
    case FileState::Missing:
        return std::nullopt;
    case FileState::Unreadable:
        return nlohmann::json();
    case FileState::Object:
        break;
    }
    const auto found = object.find(std::string(key));
    if (found == object.end()) return std::nullopt;
    return *found;
}

bool Defaults::setValue(std::string_view key, const nlohmann::json& value) { return update(key, &value); }

bool Defaults::removeValue(std::string_view key) { return update(key, nullptr); }

bool Defaults::update(std::string_view key, const nlohmann::json* value) {
    if (isReadOnly()) return false;
    // Held from the read to the rename; otherwise two threads setting different keys could start
    // from the same object, and the later rename would drop the other's key.
    std::lock_guard lock(writeMutex());
    nlohmann::json object;
    // An unreadable file holds nothing we could keep; it is replaced by a clean object.
    if (readObject(m_file, object) != FileState::Object) object = nlohmann::json::object();
    if (value)
        object[std::string(key)] = *value;
    else
        object.erase(std::string(key));
    std::string bytes;
    try {
        bytes = object.dump(2);
    } catch (const nlohmann::json::exception&) {
        return false;  // text that is not UTF-8 cannot be stored as JSON
    }
    bytes += '\n';
    return replaceAtomically(m_file, bytes);
}

}  // namespace quarrix
