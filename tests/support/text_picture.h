// Pictures of known text for recognition tests, drawn by the vips command-line tool: dark text
// on a white page with a margin, as a scan would show it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/shell.h"

namespace quarrix::testing {

// Writes `text` (may hold line feeds) at `dotsPerInch` into `file` (any format vips saves by
// extension: .png, .jpg, .pgm …). Returns false when vips failed.
inline bool makeTextPicture(const std::filesystem::path& file, const std::string& text, int dotsPerInch = 200) {
    std::filesystem::create_directories(file.parent_path());
    const auto base = file.parent_path() / (".text-" + file.filename().string());
    const std::string white = base.string() + "-w.v", dark = base.string() + "-d.v";
    const std::string command =
        "vips text " + shellQuoted(white) + " " + shellQuoted(text) + " --dpi " + std::to_string(dotsPerInch) +
        " && vips invert " + shellQuoted(white) + " " + shellQuoted(dark) +
        " && vips embed " + shellQuoted(dark) + " " + shellQuoted(file.string()) +
        " 40 40 \"$(( $(vipsheader -f width " + shellQuoted(dark) + ") + 80 ))\" \"$(( $(vipsheader -f height " +
        shellQuoted(dark) + ") + 80 ))\" --extend white";
    const bool isMade = std::system(("bash -c " + shellQuoted(command) + " >/dev/null 2>&1").c_str()) == 0;
    std::filesystem::remove(white);
    std::filesystem::remove(dark);
    return isMade && std::filesystem::exists(file);
}

}  // namespace quarrix::testing
