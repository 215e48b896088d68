// Word-processor packages written by a test: named XML parts zipped into a file.
#pragma once

#include "platform/zip/zip_archive.h"
#include "support/temp_folder.h"

#include <string>
#include <utility>
#include <vector>

namespace quarrix::testing {

inline std::filesystem::path zipPackage(const TempFolder& folder, const std::string& name,
                                        const std::vector<std::pair<std::string, std::string>>& parts) {
    std::vector<zip::Entry> entries;
    for (const auto& [part, data] : parts) entries.push_back({part, data, false});
    const auto file = folder / name;
    zip::writeArchive(file, entries);
    return file;
}

}  // namespace quarrix::testing
