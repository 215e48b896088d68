// The saved signatures, newest first, kept in "Signatures.json" under the user's data folder
// ($XDG_DATA_HOME/quarrix, or ~/.local/share/quarrix). The file is private from its first byte
// (0600 in a 0700 folder) and replaced whole on every change. A file that cannot be read or
// decoded is moved aside rather than overwritten, so no saved signature is lost to a bad read.
#pragma once

#include "editor/signature.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace quarrix::editor {

class SignatureLibrary {
public:
    static std::optional<std::filesystem::path> defaultFile();

    // Without a file the library lives in memory only.
    explicit SignatureLibrary(std::optional<std::filesystem::path> file);

    const std::vector<Signature>& signatures() const { return m_signatures; }
    const std::optional<std::filesystem::path>& file() const { return m_file; }

    // Saves it at the front, replacing a signature with the same id.
    void add(const Signature& signature);
    void remove(const Signature& signature);

private:
    void load();
    void moveAside();
    void persist() const;

    std::optional<std::filesystem::path> m_file;
    std::vector<Signature> m_signatures;
};

}  // namespace quarrix::editor
