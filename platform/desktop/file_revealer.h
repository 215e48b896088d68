// Reveals files through the session's file manager (org.freedesktop.FileManager1.ShowItems).
// A file manager opens one window per folder it is asked to show, so the files are grouped by
// folder and only the first ten folders are shown. Without a file-manager service on the bus the
// folders themselves are opened with the desktop's default handler.
#pragma once

#include "platform/desktop/desktop_services.h"

#include <filesystem>
#include <vector>

namespace quarrix {

struct RevealGroup {
    std::filesystem::path folder;
    std::vector<std::filesystem::path> files;
};

inline constexpr std::size_t revealFolderLimit = 10;

// The files grouped by their folder, folders in order of first appearance, at most `maxFolders`
// groups; files within a group keep their order and appear once.
std::vector<RevealGroup> revealGroups(const std::vector<std::filesystem::path>& files,
                                      std::size_t maxFolders = revealFolderLimit);

class DesktopFileRevealer : public FileRevealer {
public:
    void reveal(const std::vector<std::filesystem::path>& files) override;
};

}  // namespace quarrix
