// The frame every input file goes through, whatever its tool: output folder, base name,
// measured input, the tool's branch, and one result. Errors are caught here and only here.
#include "engine/processor.h"
#include "engine/tool_branches.h"
#include "engine/tool_modules.h"

#include "catalog/tool_error.h"
#include "platform/fs/file_system.h"
#include "platform/text/text.h"

namespace quarrix {

namespace {

constexpr const char* stoppedPartwayMessage = "Stopped partway";

// A file operation that failed names the item it was about by its file name alone: outputs are
// written inside a hidden staging folder under their own names, and that folder's path means
// nothing to the person reading the line.
std::runtime_error fileSystemFailure(const fs::FileSystemError& error) {
    const std::string name = error.path().filename().string();
    if (name.empty()) return std::runtime_error("Couldn’t save the result (" + error.reason() + ").");
    return std::runtime_error("Couldn’t save “" + name + "” (" + error.reason() + ").");
}

}  // namespace

ItemResult FileJob::done(std::vector<std::filesystem::path> outputs, std::optional<std::string> message) const {
    std::int64_t bytesOut = 0;
    for (auto& output : outputs) {
        output = planner.finalPath(output);
        bytesOut += FileCollector::fileSize(output);
    }
    return ItemResult(source, std::move(outputs), ItemResult::Status::Done, std::move(message), bytesIn, bytesOut);
}

ItemResult FileJob::skipped(std::string message) const { return ItemResult::skipped(source, std::move(message)); }

ItemResult FileJob::stoppedPartway() const { return ItemResult::skipped(source, stoppedPartwayMessage); }

std::string lowercaseExtension(const std::filesystem::path& file) {
    std::string extension = file.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::optional<std::string_view> skipForOptions(Tool tool, const ToolOptions& options) {
    switch (tool) {
    case Tool::ProtectPDF:
        if (!options.pdfPassword || options.pdfPassword->empty()) return "No password was given";
        break;
    case Tool::AudioToVideo:
        if (options.audioVideoPicture == AudioVideoPicture::ChosenImage && !options.audioVideoImagePath)
            return "No picture was chosen";
        break;
    default:
        break;
    }
    return std::nullopt;
}

void toolNotAvailable() { throw ToolError::unsupported("This tool isn’t available in this build yet."); }

ItemResult Processor::processOne(const std::filesystem::path& file, Tool tool, const ToolOptions& options,
                                 OutputPlanner& planner, const JobControl* control, const ProgressCallback& progress,
                                 JobScope* scope) {
    try {
        // After the folder check: an unusable output folder fails even a skip.
        if (const std::optional<std::string_view> skip = skipForOptions(tool, options)) {
            planner.checkDirectoryOf(file);
            return ItemResult::skipped(file, std::string(*skip));
        }
        FileJob job{file, tool, options, planner, control,
                    progress ? progress : ProgressCallback([](double) {}), {}, {}, 0, scope};
        job.outputFolder = planner.directory(file.has_parent_path() ? file.parent_path() : std::filesystem::path("."));
        // "photo.final.jpg" → "photo.final"; a name without an extension stays whole.
        // Cut before a tool adds its suffix, so "-compressed" survives on a 250-byte name.
        job.baseName = text::cutToBytes(file.stem().string(), OutputPlanner::maximumBaseNameBytes);
        job.bytesIn = FileCollector::fileSize(file);
        return branchFor(job.tool)(job);
    } catch (const ToolError& error) {
        if (error.kind() == ToolError::Kind::Stopped) return ItemResult::skipped(file, stoppedPartwayMessage);
        return ItemResult::failed(file, error);
    } catch (const fs::FileSystemError& error) {
        return ItemResult::failed(file, fileSystemFailure(error));
    } catch (const std::exception& error) {
        return ItemResult::failed(file, error);
    } catch (...) {
        return ItemResult::failed(file, std::runtime_error("Something went wrong while processing this file."));
    }
}

}  // namespace quarrix
