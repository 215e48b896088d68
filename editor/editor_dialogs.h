// Every alert, panel and prompt the editor model shows, behind one interface: the window answers
// with sheets (or application-modal panels when it is gone), tests with a scripted fake.
#pragma once

#include "editor/editor_page.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarrix::editor {

// The small text prompt that opens next to a place on a page.
struct TextPrompt {
    std::string title;
    std::string initial;
    std::string button;
    PageRef page;
    pdf::Rect anchor;  // page space; a zero-size rectangle for a point
};

class EditorDialogs {
public:
    virtual ~EditorDialogs() = default;
    virtual void alert(const std::string& message, const std::string& informative) = 0;
    // The password of a protected PDF, or nothing when the user cancels. `again` is true after a
    // wrong password.
    virtual std::optional<std::string> password(const std::string& fileName, bool again) = 0;
    // The page-range text for an extraction, or nothing on Cancel.
    virtual std::optional<std::string> pagesToExtract(const std::string& message, const std::string& informative,
                                                      const std::string& initial) = 0;
    // PDFs chosen to insert; empty on Cancel.
    virtual std::vector<std::filesystem::path> pdfsToInsert(const std::string& message) = 0;
    // The Save As target, or nothing on Cancel.
    virtual std::optional<std::filesystem::path> saveAsTarget(const std::string& name, const std::filesystem::path& folder,
                                                              const std::string& message) = 0;
    // Shows the text prompt and returns at once; `done` runs only when the user confirms, with the
    // entered text. Without a window nothing is asked.
    virtual void askForText(const TextPrompt& prompt, std::function<void(const std::string&)> done) {
        (void)prompt;
        (void)done;
    }
};

}  // namespace quarrix::editor
