// A fontconfig setup of a test's own, for tests that must know which installed faces a search for
// a character can find: a configuration whose one font folder holds only the files given.
// Fontconfig reads its configuration once for a process, so such a test runs itself again in a
// child process with the setup (runInFontSetup) and does its work there; fontSetupName() tells
// it which setup it is in.
#pragma once

#include "platform/pdf/pdf_font_face.h"
#include "support/shell.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace quarrix::testing {

inline constexpr const char* fontSetupVariable = "QUARRIX_TEST_FONT_SETUP";

// The setup this process runs in; empty in the test's own process.
inline std::string fontSetupName() {
    const char* name = std::getenv(fontSetupVariable);
    return name ? name : "";
}

struct ChildRun {
    int status = -1;  // the exit status; -1 when it did not exit
    std::string output;
};

// The files of the standard faces every text falls back to, for a setup that adds to them.
inline std::vector<std::filesystem::path> standardFaceFiles() {
    std::vector<std::filesystem::path> files;
    for (const pdf::FontFace& face : pdf::standardFaces()) files.push_back(face.file);
    return files;
}

// Runs the current test again in a child process whose fontconfig knows only `fonts`, and where
// fontSetupName() answers `name`.
inline ChildRun runInFontSetup(const std::string& name, const std::vector<std::filesystem::path>& fonts) {
    TempFolder folder;
    const auto fontFolder = folder.folder("fonts");
    for (const auto& font : fonts) std::filesystem::create_symlink(font, fontFolder / font.filename());
    const auto config = folder.file("fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                                  "<fontconfig><dir>" + fontFolder.string() + "</dir><cachedir>" +
                                                      (folder / "cache").string() + "</cachedir></fontconfig>\n");
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string command = "FONTCONFIG_FILE=" + quoted(config) + " " + fontSetupVariable + "=" + shellQuoted(name) +
                                " " + quoted(std::filesystem::read_symlink("/proc/self/exe")) + " --gtest_filter=" +
                                shellQuoted(std::string(test->test_suite_name()) + "." + test->name()) + " 2>&1";
    ChildRun run;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = ::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, count);
        const int status = ::pclose(pipe);
        if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    }
    return run;
}

}  // namespace quarrix::testing
