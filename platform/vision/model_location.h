// Where this layer looks for its model files. Models are installed at set-up time (never fetched
// by the program); a build or install may put them beside the binary, the set-up script puts them
// in the user's or the system's data folder, and tests point the search at a folder of their own.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quarrix::vision {

// When set (even to an empty folder), the only folder searched: tests use it to run with and
// without a model regardless of what the machine has installed.
inline constexpr const char* modelFolderVariable = "QUARRIX_MODEL_DIR";

// The folders searched, first match wins: $QUARRIX_MODEL_DIR alone when set; otherwise
// <binary folder>/data/models, <binary folder>/../share/quarrix/models,
// $XDG_DATA_HOME/quarrix/models (default ~/.local/share), then quarrix/models under each of
// $XDG_DATA_DIRS, /usr/local/share and /usr/share (each folder once).
std::vector<std::filesystem::path> modelFolders();

// The first regular file called `fileName` in those folders.
std::optional<std::filesystem::path> findModel(std::string_view fileName);

}  // namespace quarrix::vision
