/*
 * Turns a failure into an error value made of a kind, a payload and a finished sentence for the
 * user. The factories only return the error; throwing it is left to the caller. The payload
 * repeats the name or phrase used in the sentence, so code can read it without taking the text
 * apart.
 */
#include "catalog/tool_error.h"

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
// Shares Kind::TooLarge with tooLarge, so the kind does not tell the two apart, and the limit
// appears in the message but not in the payload.
ToolError ToolError::tooLargeToCutOut(const std::string& sizeText, const std::string& limitText) {
    return {Kind::TooLarge, sizeText,
            "The picture is too large to cut out (" + sizeText + "; the most is " + limitText + ")."};
}
// The advice has to stay the last part of the message, since other front ends replace that ending.
ToolError ToolError::notWritable(const std::string& folderName) {
    return {Kind::NotWritable, folderName,
            "Quarrix can’t save in “" + folderName + "” (it’s read-only or locked). " + chooseAnotherFolderAdvice};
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
