// A folder only this user can enter, for the running copy's socket and lock when there is no
// session bus. Anyone may create a folder under /tmp first, so a folder that is there already is
// trusted only when it is a real folder (no link), belongs to this user and shuts out everyone
// else, the way Qt and GLib judge a runtime folder.
#pragma once

#include <string>

namespace quarrix::bus {

struct FolderCheck {
    bool isPrivate = false;
    std::string problem;  // when not private: why, as the end of a sentence ("it belongs to another user")
};

// Judges `path` and, when nothing is there, creates it with mode 0700.
FolderCheck makePrivateFolder(const std::string& path);

}  // namespace quarrix::bus
