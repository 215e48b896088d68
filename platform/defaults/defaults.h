// Small per-user settings stores ("domains"), one JSON object per file under
// $XDG_CONFIG_HOME/quarrix/ (or ~/.config/quarrix/ when that variable is unset or relative).
// Each key of the object holds one JSON value. Writes replace the whole file atomically (a
// crash leaves either the old or the new file, never half of one) with mode 0600, since the
// settings name the user's folders. A read-only domain is never written; it exists to read
// settings left by an earlier program under another name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quarrix {

class Defaults {
public:
    enum class Access { ReadWrite, ReadOnly };

    // The application's own domain ("quarrix.json").
    static Defaults standard();
    // Another named domain in the same folder ("<name>.json").
    static Defaults domain(std::string_view name, Access access);

    explicit Defaults(std::filesystem::path file, Access access = Access::ReadWrite);

    // $XDG_CONFIG_HOME/quarrix, or ~/.config/quarrix; read from the environment on every call.
    static std::filesystem::path folder();

    const std::filesystem::path& file() const { return m_file; }
    bool isReadOnly() const { return m_access == Access::ReadOnly; }

    // The stored value, or nothing when the file or the key is missing. A file that exists but
    // holds no JSON object gives null for every key: it was written, so callers must not treat it
    // like a fresh domain and look elsewhere.
    std::optional<nlohmann::json> value(std::string_view key) const;

    // Stores one key, keeping the others; false when nothing could be written (read-only domain,
    // folder or disk failure), in which case the previous file is untouched.
    bool setValue(std::string_view key, const nlohmann::json& value);
    bool removeValue(std::string_view key);

private:
    bool update(std::string_view key, const nlohmann::json* value);

    std::filesystem::path m_file;
    Access m_access;
};

}  // namespace quarrix
