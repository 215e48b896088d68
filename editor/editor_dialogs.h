// Every alert, panel and prompt the editor model shows, behind one interface: the window answers
// with sheets (or application-modal panels when it is gone), tests with a scripted fake.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quarrix::editor {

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
};

}  // namespace quarrix::editor
