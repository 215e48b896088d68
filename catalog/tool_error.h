// The user-facing errors of conversion work. Each kind has one fixed message (what()), which the
// job engine shows beside the failed file unchanged. Engines throw these; nothing else catches
// them but the per-file processing.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace quarrix {

class ToolError : public std::runtime_error {
public:
    enum class Kind { Unreadable, WriteFailed, TooLarge, NotWritable, Unsupported, NoSubject, LockedPDF, EmptyInput, Stopped };

    // With the system's `reason` when the file could not be opened at all ("No such file or
    // directory"), so that a mistyped name is not taken for a damaged file.
    static ToolError unreadable(const std::string& name, const std::optional<std::string>& reason = std::nullopt);
    // With the system's `reason` ("No space left on device") when it is known: a write that
    // failed names why, so that nobody takes it for a fault of the file.
    static ToolError writeFailed(const std::string& name, const std::optional<std::string>& reason = std::nullopt);
    static ToolError tooLarge(const std::string& sizeText);
    // A picture past what a tool can take in memory: its size, and the most the tool takes.
    static ToolError tooLargeToCutOut(const std::string& sizeText, const std::string& limitText);
    static ToolError notWritable(const std::string& folderName);
    static ToolError unsupported(const std::string& sentence);
    static ToolError noSubject();
    static ToolError lockedPDF();
    static ToolError emptyInput();
    static ToolError stopped();

    // How the message of notWritable ends: the window's advice, which other front ends replace.
    static constexpr const char* chooseAnotherFolderAdvice = "Choose another “Save to” folder in the options.";

    Kind kind() const { return m_kind; }
    // The name or phrase the message was built from; empty for the kinds without one.
    const std::string& payload() const { return m_payload; }

private:
    ToolError(Kind kind, std::string payload, const std::string& message)
        : std::runtime_error(message), m_kind(kind), m_payload(std::move(payload)) {}
    Kind m_kind;
    std::string m_payload;
};

}  // namespace quarrix
