#include "catalog/tool_error.h"

#include <string>

namespace quarrix {

ToolError ToolError::unreadable(const std::string& name, const std::optional<std::string>& reason) {
    if (reason) return {Kind::Unreadable, name, "Couldn’t read “" + name + "” (" + *reason + ")."};
    return {Kind::Unreadable, name, "Couldn’t read “" + name + "”."};
}
ToolError ToolError::writeFailed(const std::string& name, const std::optional<std::string>& reason) {
    if (reason) return {Kind::WriteFailed, name, "Couldn’t save “" + name + "” (" + *reason + ")."};
    return {Kind::WriteFailed, name, "Couldn’t save “" + name + "”."};
}
ToolError ToolError::tooLarge(const std::string& sizeText) {
    return {Kind::TooLarge, sizeText, "The result would be too large (" + sizeText + "). Choose a smaller size."};
}
ToolError ToolError::tooLargeToCutOut(const std::string& sizeText, const std::string& limitText) {
    return {Kind::TooLarge, sizeText,
            "The picture is too large to cut out (" + sizeText + "; the most is " + limitText + ")."};
}
ToolError ToolError::notWritable(const std::string& folderName) {
    return {Kind::NotWritable, folderName,
            "Quarrix can’t save in “" + folderName + "” (it’s read-only or locked). " + chooseAnotherFolderAdvice};
}
ToolError ToolError::tooLargeToConvert(const std::string& name, std::uint64_t megabytesOfText) {
    return {Kind::TooLarge, name,
            "Couldn’t read “" + name + "” (too large to convert safely: " + std::to_string(megabytesOfText) +
                " MB of text)."};
}
ToolError ToolError::tooManyParts(const std::string& name, std::uint64_t parts) {
    return {Kind::TooLarge, name,
            "Couldn’t read “" + name + "” (too many parts to convert safely: " + std::to_string(parts) + ")."};
}
ToolError ToolError::nestedTooDeeply(const std::string& name) {
    return {Kind::Unreadable, name, "Couldn’t read “" + name + "” (nested too deeply to convert safely)."};
}
ToolError ToolError::notText(const std::string& name) {
    return {Kind::Unreadable, name, "Couldn’t read “" + name + "” (it isn’t text)."};
}
ToolError ToolError::unsupported(const std::string& sentence) { return {Kind::Unsupported, sentence, sentence}; }
ToolError ToolError::noSubject() { return {Kind::NoSubject, {}, "No subject found to cut out."}; }
ToolError ToolError::lockedPDF() {
    return {Kind::LockedPDF, {},
            "The PDF is password-protected. Open it with Edit PDF, turn off “Keep password” and save a copy, "
            "then use that."};
}
ToolError ToolError::emptyInput() { return {Kind::EmptyInput, {}, "Nothing to process."}; }
ToolError ToolError::stopped() { return {Kind::Stopped, {}, "Stopped before it finished."}; }

}  // namespace quarrix
