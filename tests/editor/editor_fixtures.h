// Editor tests' documents and the scripted dialogs that stand in for the window's sheets.
#pragma once

#include "editor/pdf_editor.h"
#include "support/pdf_fixtures.h"
#include "support/shell.h"
#include "support/temp_folder.h"

#include <deque>

namespace quarrix::testing {

// A page of Helvetica lines at the given heights (points from the bottom), 24 pt apart or more.
inline FixturePage linesPage(const std::vector<std::pair<double, std::string>>& lines) {
    // The fixture writer draws one string at (72, 72): start with an empty one, then move to
    // each line with a Td of its own.
    FixturePage page;
    double y = 72;
    std::string text;
    for (const auto& [height, line] : lines) {
        text += ") Tj 0 " + std::to_string(height - y) + " Td (" + line;
        y = height;
    }
    page.text = text;
    return page;
}

// What the page text of a written PDF reads.
inline std::string pdfTextOf(const std::filesystem::path& file, const std::string& password = {}) {
    const std::string options = password.empty() ? "" : " -upw " + shellQuoted(password);
    return commandOutput("pdftotext" + options + " " + quoted(file) + " - 2>/dev/null");
}

// The PDF's objects as readable text (uncompressed), to look for keys.
inline std::string qdfText(const std::filesystem::path& file, const std::string& password = {}) {
    const std::string options = password.empty() ? "" : " --password=" + shellQuoted(password);
    return commandOutput("qpdf --qdf --object-streams=disable" + options + " " + quoted(file) + " - 2>/dev/null");
}

inline std::string qpdfShow(const std::string& arguments, const std::filesystem::path& file) {
    return commandOutput("qpdf " + arguments + " " + quoted(file) + " 2>&1");
}

struct ScriptedDialogs : editor::EditorDialogs {
    struct Alert {
        std::string message;
        std::string informative;
    };
    std::vector<Alert> alerts;
    std::deque<std::optional<std::string>> passwords;  // answers in order; nothing = Cancel
    std::vector<std::string> passwordRequests;
    std::optional<std::string> pages;
    std::optional<std::filesystem::path> saveAs;
    std::vector<std::filesystem::path> toInsert;

    void alert(const std::string& message, const std::string& informative) override { alerts.push_back({message, informative}); }
    std::optional<std::string> password(const std::string& fileName, bool) override {
        passwordRequests.push_back(fileName);
        if (passwords.empty()) return std::nullopt;
        auto answer = passwords.front();
        passwords.pop_front();
        return answer;
    }
    std::optional<std::string> pagesToExtract(const std::string&, const std::string&, const std::string&) override {
        return pages;
    }
    std::vector<std::filesystem::path> pdfsToInsert(const std::string&) override { return toInsert; }
    std::optional<std::filesystem::path> saveAsTarget(const std::string&, const std::filesystem::path&,
                                                      const std::string&) override {
        return saveAs;
    }
};

// An editor over a generated PDF, with its own settings file and an undo manager attached.
struct EditorFixture {
    TempFolder folder;
    ScriptedDialogs dialogs;
    editor::UndoManager undo;
    std::unique_ptr<editor::PdfEditor> editor;

    Defaults defaults() const { return Defaults(folder / "settings" / "quarrix.json"); }

    editor::PdfEditor& open(const std::filesystem::path& file) {
        editor = editor::PdfEditor::open(file, dialogs, defaults(), ToolOptions{});
        if (editor) editor->attachUndoManager(&undo);
        return *editor;
    }
    editor::PdfEditor& open(const std::string& name, const std::vector<FixturePage>& pages) {
        const auto file = folder / name;
        writePdf(file, pages);
        return open(file);
    }
};

}  // namespace quarrix::testing
