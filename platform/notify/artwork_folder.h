// The folder notification pictures are written to. A notification server reads its picture from
// a file, so the files must exist while the notification shows; they live in a folder only this
// user can enter: $XDG_RUNTIME_DIR/quarrix/notifications, or the cache folder's
// quarrix/notifications when there is no runtime folder. A shared, fixed-name folder in /tmp
// could be made or linked in advance by another local user.
#pragma once

#include <filesystem>
#include <optional>

namespace quarrix {

namespace ArtworkFolder {

// The folder, created with mode 0700 when missing. Nothing when it cannot be made safe: it
// exists as something other than a real folder (a link, a file), belongs to another user, or
// cannot be created.
std::optional<std::filesystem::path> ensure();

// Removes every file left in the folder by an earlier run. Subfolders and links are left alone.
void clear();

}  // namespace ArtworkFolder

}  // namespace quarrix
