// The folder of page files that splitting a PDF and drawing its pages both write
// (engine/pdf_tools.cpp).
#pragma once

#include "engine/tool_branches.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace quarrix {

// Reserves the folder `job.baseName + suffix`, lets `engine` fill a staged copy of it and moves it
// into place whole, so a failed or stopped file leaves no half-filled folder under the reserved
// name. The result counts the files `engine` returned ("12 pages").
ItemResult pagesIntoFolder(const FileJob& job, const std::string& suffix,
                           const std::function<std::vector<std::filesystem::path>(const std::filesystem::path&)>& engine);

}  // namespace quarrix
