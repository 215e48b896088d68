/*
 * Holds the saved signatures in memory and mirrors them to a JSON file. The constructor loads the
 * file once; after that add and remove change the list and have persist write all of it again. An
 * empty m_file means memory only, either from the start or because moveAside could not move an
 * unreadable file. A failed save is logged and leaves the list in memory as it is.
 */
#include "editor/signature_library.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace quarrix::editor {

namespace {

using Json = nlohmann::json;

// Writes the same seven keys for both kinds, because fromJson demands each of them; a key renamed
// or dropped here makes load reject the file.
Json toJson(const Signature& signature) {
    Json strokes = Json::array();
    for (const auto& stroke : signature.strokes) {
        Json points = Json::array();
        // The braces make a nested array [x, y], the pair that fromJson checks for.
        for (const pdf::Point& point : stroke) points.push_back({point.x, point.y});
        strokes.push_back(std::move(points));
    }
    return {{"id", signature.id},
            {"kind", signature.kind == Signature::Kind::Drawn ? "drawn" : "typed"},
            {"strokes", std::move(strokes)},
            {"aspect", signature.aspect},
            {"text", signature.text},
            {"fontName", signature.fontName},
            {"created", signature.created}};
}

// Every key is required with its type; anything else makes the whole file unreadable.
Signature fromJson(const Json& object) {
    Signature signature;
    signature.id = object.at("id").get<std::string>();
    const std::string kind = object.at("kind").get<std::string>();
    if (kind == "drawn") signature.kind = Signature::Kind::Drawn;
    else if (kind == "typed") signature.kind = Signature::Kind::Typed;
    else throw std::invalid_argument("unknown signature kind");
    for (const Json& stroke : object.at("strokes")) {
        std::vector<pdf::Point> points;
        // Asking for a vector throws when the stroke is not an array, where a plain loop over the
        // value would accept other types.
        for (const Json& point : stroke.get<std::vector<Json>>()) {
            const auto pair = point.get<std::vector<double>>();
            if (pair.size() != 2) throw std::invalid_argument("a point is not a pair");
            points.push_back({pair[0], pair[1]});
        }
        signature.strokes.push_back(std::move(points));
    }
    // The loop above runs zero times for an empty object or null, so it cannot tell these from an
    // empty list; this check does.
    if (!object.at("strokes").is_array() || !object.at("aspect").is_number() || !object.at("created").is_number())
        throw std::invalid_argument("wrong type");
    signature.aspect = object.at("aspect").get<double>();
    signature.text = object.at("text").get<std::string>();
    signature.fontName = object.at("fontName").get<std::string>();
    signature.created = object.at("created").get<double>();
    return signature;
}

void logFailure(const std::string& reason) {
    ::syslog(LOG_WARNING, "Quarrix: couldn't save signatures: %s", reason.c_str());
}

}  // namespace

std::optional<std::filesystem::path> SignatureLibrary::defaultFile() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative or empty value is passed over and HOME is tried, so the file never depends on the
    // working directory.
    if (dataHome && dataHome[0] == '/') return std::filesystem::path(dataHome) / "quarrix" / "Signatures.json";
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return std::nullopt;
    return std::filesystem::path(home) / ".local" / "share" / "quarrix" / "Signatures.json";
}

SignatureLibrary::SignatureLibrary(std::optional<std::filesystem::path> file) : m_file(std::move(file)) {
    if (m_file) load();
}

void SignatureLibrary::load() {
    std::error_code error;
    if (!std::filesystem::exists(*m_file, error)) return;
    // Present but unreadable: writing over it later would lose every signature in it.
    std::string data;
    try {
        std::ifstream input(*m_file, std::ios::binary);
        if (!input) throw std::runtime_error("cannot open");
        data.assign(std::istreambuf_iterator<char>(input), {});
        if (input.bad()) throw std::runtime_error("cannot read");
    } catch (const std::exception&) {
        moveAside();
        return;
    }
    try {
        const Json parsed = Json::parse(data);
        // Decoded into a local list and moved over only once every entry has passed: a bad fifth
        // entry must not leave the first four in m_signatures, since the whole file is then moved
        // aside.
        std::vector<Signature> signatures;
        for (const Json& object : parsed.get<std::vector<Json>>()) signatures.push_back(fromJson(object));
        m_signatures = std::move(signatures);
    } catch (const std::exception&) {
        moveAside();
    }
}

void SignatureLibrary::moveAside() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    auto aside = *m_file;
    // Signatures.json becomes, for example, Signatures.unreadable-1700000000.json in the same
    // folder, which frees the old name for the next persist.
    aside.replace_extension("unreadable-" + std::to_string(seconds.count()) + ".json");
    std::error_code error;
    std::filesystem::rename(*m_file, aside, error);
    // When it cannot be moved either, this run keeps its signatures in memory only.
    if (error) m_file.reset();
}

void SignatureLibrary::add(const Signature& signature) {
    // Erasing before inserting keeps ids unique and brings a signature that is saved again to the
    // front.
    std::erase_if(m_signatures, [&](const Signature& saved) { return saved.id == signature.id; });
    m_signatures.insert(m_signatures.begin(), signature);
    persist();
}

void SignatureLibrary::remove(const Signature& signature) {
    std::erase_if(m_signatures, [&](const Signature& saved) { return saved.id == signature.id; });
    persist();
}

void SignatureLibrary::persist() const {
    if (!m_file) return;
    const auto folder = m_file->parent_path();
    std::error_code error;
    // The parents get default permissions and only the last folder is made 0700; one that already
    // exists keeps its mode. The error is not looked at because mkdir then fails as well and logs
    // the reason.
    std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        logFailure(std::strerror(errno));
        return;
    }
    Json list = Json::array();
    for (const Signature& signature : m_signatures) list.push_back(toJson(signature));
    const std::string data = list.dump();
    // Private from the first byte: the temporary file is made 0600, filled, then renamed over.
    std::string pattern = (folder / ".Signatures.json.XXXXXX").string();
    // mkstemp writes the real name into pattern, which the rename and the unlink below rely on.
    // The file lies in the target's own folder because rename cannot cross file systems.
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        logFailure(std::strerror(errno));
        return;
    }
    ::fchmod(descriptor, 0600);
    size_t written = 0;
    while (written < data.size()) {
        // A write may take just part of the data, so the loop goes on from what was written. An
        // interrupted call is tried again; any other failure ends the loop with written too small,
        // which makes complete false.
        const ssize_t count = ::write(descriptor, data.data() + written, data.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        written += static_cast<size_t>(count);
    }
    // The data is flushed before the rename, so the final name does not come to stand for contents
    // that have yet to reach the disk.
    const bool complete = written == data.size() && ::fsync(descriptor) == 0;
    // Kept because close may change errno; the log below uses it when writing or flushing failed,
    // and the fresh errno when the rename did.
    const int savedErrno = errno;
    ::close(descriptor);
    if (!complete || ::rename(pattern.c_str(), m_file->c_str()) != 0) {
        logFailure(std::strerror(complete ? errno : savedErrno));
        ::unlink(pattern.c_str());
    }
}

}  // namespace quarrix::editor
