// A temporary folder for one test, with helpers to lay out small trees, removed afterwards.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix::testing {

// Gives a test a fresh folder under the system's temporary directory and deletes the whole tree
// when the object goes out of scope. The helpers resolve their arguments against that folder, so
// pass relative paths: an absolute one would replace the base. Returned paths point at something
// only while the object lives.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarrix-test-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        // mkdtemp fills in the six X characters in place, so it needs a writable buffer ending in
        // a null character, which the copied range lacks.
        buffer.push_back('\0');
        m_path = ::mkdtemp(buffer.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        // Tests may leave read-only folders behind; make them removable first.
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
            // Rights are added to a folder before the walk steps into it, so one the test closed
            // can still be opened and emptied.
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return m_path / relative; }

    // Writes a file (creating its folders) and returns its path.
    std::filesystem::path file(const std::filesystem::path& relative, std::string_view contents = {}) const {
        const auto target = m_path / relative;
        std::filesystem::create_directories(target.parent_path());
        // The stream is a temporary, closed at the end of this statement, so the contents are
        // written out before the path is returned.
        std::ofstream(target, std::ios::binary) << contents;
        return target;
    }
    std::filesystem::path folder(const std::filesystem::path& relative) const {
        const auto target = m_path / relative;
        std::filesystem::create_directories(target);
        return target;
    }
    // The names directly inside a folder (or the whole tree, relative), sorted.
    std::vector<std::string> entries(const std::filesystem::path& relative = {}) const {
        std::vector<std::string> names;
        // The walk goes down into subfolders too: a lone a/b.txt gives "a" and "a/b.txt". Its
        // order is unspecified, hence the sort.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_path / relative))
            names.push_back(std::filesystem::relative(entry.path(), m_path / relative).string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};

inline std::string readFile(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace quarrix::testing
