// Editor tests' documents and the scripted dialogs that stand in for the window's sheets.
#pragma once

#include "editor/pdf_editor.h"
#include "support/pdf_fixtures.h"
#include "support/shell.h"
#include "support/temp_folder.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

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

// What a reader finds of a PDF's tagging, of where it opens and of its catalog.
struct Tagging {
    std::map<int, std::set<int>> contentByPage;  // marked content the structure tree leads to, by page (-1: no page of it)
    int annotations = 0;                          // annotations it leads to
    int openedPage = 0;                           // the page the opening action shows (0: none)
    std::set<std::string> catalogKeys;
};

inline Tagging taggingOf(const std::filesystem::path& file) {
    using nlohmann::json;
    const json document = json::parse(
        commandOutput("qpdf --json=2 --json-key=pages --json-key=qpdf " + quoted(file) + " 2>/dev/null"), nullptr, false);
    Tagging tagging;
    if (document.is_discarded()) return tagging;
    const json& objects = document["qpdf"][1];
    std::map<std::string, int> pageNumbers;
    for (size_t i = 0; i < document["pages"].size(); ++i)
        pageNumbers[document["pages"][i]["object"].get<std::string>()] = static_cast<int>(i) + 1;
    const auto pageOf = [&](const json& reference) {
        return reference.is_string() && pageNumbers.count(reference.get<std::string>()) ? pageNumbers[reference.get<std::string>()] : -1;
    };
    const auto resolve = [&](const json& value) -> const json& {
        if (value.is_string() && objects.contains("obj:" + value.get<std::string>())) return objects["obj:" + value.get<std::string>()]["value"];
        return value;
    };
    std::function<void(const json&, int, int)> walk = [&](const json& node, int page, int depth) {
        const json& value = resolve(node);
        if (depth > 64) return;
        if (value.is_array()) {
            for (const json& kid : value) walk(kid, page, depth + 1);
        } else if (value.is_number_integer()) {
            tagging.contentByPage[page].insert(value.get<int>());
        } else if (value.is_object()) {
            if (value.contains("/Pg")) page = pageOf(value["/Pg"]);
            const std::string type = value.contains("/Type") && value["/Type"].is_string() ? value["/Type"].get<std::string>() : "";
            if (type == "/MCR") tagging.contentByPage[page].insert(value.value("/MCID", -1));
            else if (type == "/OBJR") ++tagging.annotations;
            else if (value.contains("/K")) walk(value["/K"], page, depth + 1);
        }
    };
    const json& root = resolve(objects["trailer"]["value"]["/Root"]);
    for (const auto& entry : root.items()) tagging.catalogKeys.insert(entry.key());
    if (root.contains("/StructTreeRoot")) walk(resolve(root["/StructTreeRoot"])["/K"], 0, 0);
    if (root.contains("/OpenAction") && resolve(root["/OpenAction"]).is_array())
        tagging.openedPage = pageOf(resolve(root["/OpenAction"])[0]);
    return tagging;
}

inline size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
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
    std::vector<editor::TextPrompt> textPrompts;
    std::deque<std::optional<std::string>> texts;  // answers in order; nothing = Cancel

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
    void askForText(const editor::TextPrompt& prompt, std::function<void(const std::string&)> done) override {
        textPrompts.push_back(prompt);
        if (texts.empty()) return;
        auto answer = texts.front();
        texts.pop_front();
        if (answer) done(*answer);
    }
};

// A Letter page with a form: a text field "name", a check box "agree", a radio pair "size"
// (Small, Large) and a combo box "colour" (Red, Green, Blue; Red chosen).
inline std::string formPdf() {
    const std::string on = "0 g 2 2 11 11 re f";
    const std::string off = "0 G 0.5 0.5 14 14 re S";
    const std::string content = "BT /F1 12 Tf 72 740 Td (Order form) Tj ET";
    const auto stream = [](const std::string& data, const std::string& extra) {
        return "<< " + extra + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    const std::string box = "/Type /XObject /Subtype /Form /BBox [0 0 15 15]";
    return pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 9 0 R] /DA (/Helv 0 Tf 0 g) "
        "/DR << /Font << /Helv 10 0 R >> >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 10 0 R >> >> "
        "/Contents 11 0 R /Annots [4 0 R 5 0 R 7 0 R 8 0 R 9 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [100 700 300 720] /P 3 0 R /F 4 "
        "/DA (/Helv 12 Tf 0 g) >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /Rect [100 650 115 665] /P 3 0 R /F 4 /V /Off /AS /Off "
        "/AP << /N << /Yes 12 0 R /Off 13 0 R >> >> >>",
        "<< /FT /Btn /Ff 49152 /T (size) /V /Off /Kids [7 0 R 8 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [100 600 115 615] /P 3 0 R /F 4 /AS /Off "
        "/AP << /N << /Small 12 0 R /Off 13 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /Parent 6 0 R /Rect [150 600 165 615] /P 3 0 R /F 4 /AS /Off "
        "/AP << /N << /Large 12 0 R /Off 13 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (colour) /Opt [(Red) (Green) (Blue)] /V (Red) "
        "/Rect [100 550 200 570] /P 3 0 R /F 4 /DA (/Helv 12 Tf 0 g) >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        stream(content, ""),
        stream(on, box),
        stream(off, box),
    });
}

// An editor over a generated PDF, with its own settings file and an undo manager attached.
struct EditorFixture {
    TempFolder folder;
    ScriptedDialogs dialogs;
    editor::UndoManager undo;
    std::unique_ptr<editor::PdfEditor> editor;

    Defaults defaults() const { return Defaults(folder / "settings" / "quarrix.json"); }

    // Opens the editor, leaving `editor` null when it refuses the file (or the user cancels).
    void tryOpen(const std::filesystem::path& file) {
        editor = editor::PdfEditor::open(file, dialogs, defaults(), ToolOptions{});
        if (editor) editor->attachUndoManager(&undo);
    }
    // Opens the editor for a test that works on it: a refused file throws, which fails the test
    // there instead of handing it a reference to no editor.
    editor::PdfEditor& open(const std::filesystem::path& file) {
        tryOpen(file);
        if (!editor) throw std::runtime_error("the editor refused " + file.string());
        return *editor;
    }
    editor::PdfEditor& open(const std::string& name, const std::vector<FixturePage>& pages) {
        const auto file = folder / name;
        writePdf(file, pages);
        return open(file);
    }
};

}  // namespace quarrix::testing
