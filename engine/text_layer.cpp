/*
 * Adds a text layer to a finished PDF and turns an ordinary failure into words for the result, so
 * the PDF still counts as made.
 */
#include "engine/text_layer.h"

#include "catalog/tool_error.h"

namespace quarrix {

std::string withTextLayer(const std::filesystem::path& pdf, const JobControl* control, std::string message) {
    if (isStopped(control)) throw ToolError::stopped();
    try {
        addTextLayer(pdf, control);
    } catch (const ToolError& error) {
        // A stop is no failed layer: rethrown, it lets combine() end the job as "Stopped partway"
        // instead of done.
        if (error.kind() == ToolError::Kind::Stopped) throw;
        return message + " · made without searchable text (" + error.what() + ")";
    } catch (const std::exception& error) {
        return message + " · made without searchable text (" + error.what() + ")";
    }
    return message;
}

// Returns nullopt once the layer is added, otherwise the reason as a sentence of its own.
std::optional<std::string> textLayerProblem(const std::filesystem::path& pdf) {
    try {
        addTextLayer(pdf, nullptr);
    } catch (const std::exception& error) {
        return std::string("Made without searchable text: ") + error.what();
    }
    return std::nullopt;
}

}  // namespace quarrix
