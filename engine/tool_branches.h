// Where a tool meets its engine. processOne prepares a FileJob for every input file (the output
// folder exists and is writable, the base name is known, the input is measured), then hands it
// to the branch of the tool's owner; each branch lives in its own file. A branch reserves its
// outputs through job.planner in job.outputFolder, runs the engine, and returns job.done(…) or
// job.skipped(…). It may throw anything: processOne catches once per file, turns
// ToolError::stopped into "Stopped partway" and any other error into a failed result with the
// error's message, and the processor deletes what the file had put into place. Write every
// output through Staging (convert/job/staging.h): it records what it placed, so clean-up never
// touches another program's file, and it moves to the next free name when the reserved one was
// taken meanwhile. After writing, read an output at job.planner.finalPath(reserved); done()
// reports the final names by itself.
// processOne finds a tool's branch through engine/tool_modules.h: the program keeps each family
// of branches in a module loaded when one of its tools first runs, so a new tool's branch is
// also registered in its module's file under engine/modules/ and named by moduleOf().
#pragma once

#include "catalog/tool.h"
#include "catalog/tool_options.h"
#include "engine/item_result.h"
#include "convert/job/job_control.h"
#include "convert/job/job_scope.h"
#include "convert/job/output_planner.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix {

struct FileJob {
    std::filesystem::path source;
    Tool tool;
    const ToolOptions& options;
    OutputPlanner& planner;
    const JobControl* control;   // may be null: never paused, never stopped
    ProgressCallback progress;   // always callable; forwards this file's fraction 0…1
    std::filesystem::path outputFolder;
    std::string baseName;        // the source's name without its last extension
    std::int64_t bytesIn = 0;
    JobScope* scope = nullptr;   // what the job's files share; null for a file run on its own

    // A done result with these outputs (in the order the tool produced them) and message;
    // bytesOut is measured from the outputs.
    ItemResult done(std::vector<std::filesystem::path> outputs, std::optional<std::string> message = {}) const;
    // A skipped result; no outputs, both sizes 0.
    ItemResult skipped(std::string message) const;
    // The ending of an engine that reports it was stopped (returned false).
    ItemResult stoppedPartway() const;
};

// The skip every file of a job gets because of its options alone (Password-Protect PDF with no
// password, Audio to MP4 with a picture never chosen), or nothing. Decided in the core, before
// the file is measured or the tool's module is loaded, so such a pass touches nothing but the
// output folders.
std::optional<std::string_view> skipForOptions(Tool tool, const ToolOptions& options);

// A file's extension without its dot, in lower case ("MOV" → "mov"), for the "Already …" skips.
std::string lowercaseExtension(const std::filesystem::path& file);

// Thrown by a branch whose engine is not part of this build.
[[noreturn]] void toolNotAvailable();

// One function per owner file; processOne dispatches on the tool.
ItemResult runImageTool(const FileJob& job);       // engine/image_tools.cpp
ItemResult runBackgroundTool(const FileJob& job);  // engine/background_tool.cpp
ItemResult runPdfTool(const FileJob& job);         // engine/pdf_tools.cpp
ItemResult runPdfPictureTool(const FileJob& job);  // engine/pdf_picture_tools.cpp
ItemResult runOcrTool(const FileJob& job);         // engine/ocr_tools.cpp
ItemResult runMarkdownTool(const FileJob& job);    // engine/markdown_tool.cpp
ItemResult runAudioTool(const FileJob& job);       // engine/audio_tools.cpp
ItemResult runSoundTool(const FileJob& job);       // engine/sound_tool.cpp
ItemResult runVideoTool(const FileJob& job);       // engine/video_tools.cpp
ItemResult runGifTool(const FileJob& job);         // engine/gif_tools.cpp
ItemResult runAudioVideoTool(const FileJob& job);  // engine/audio_video_tool.cpp
ItemResult runEditorTool(const FileJob& job);      // engine/editor_tools.cpp
ItemResult runVectorTool(const FileJob& job);      // engine/vector_tools.cpp
ItemResult runLottieTool(const FileJob& job);      // engine/lottie_tools.cpp

// The one document of a combining tool (mergePDFs, and imagesToPDF with one PDF for all
// pictures), written to `output`, a name already reserved in the output folder.
struct CombinedOutputJob {
    Tool tool;
    const std::vector<std::filesystem::path>& files;
    std::filesystem::path output;
    const ToolOptions& options;
    const JobControl* control;
    // Call after each input file (merge) or page (pictures); false means the job was stopped:
    // end by throwing ToolError::stopped. The tick also waits while the job is paused.
    std::function<bool()> tick;
    OutputPlanner& planner;
};

// What writing the combined document gave besides the file.
struct CombinedOutput {
    std::string message;  // "3 PDFs merged", "2 images → 1 PDF", "Skipped: …"
    // Inputs that could not be read were left out: the document stands, but the job did not
    // get all that was asked (see ItemResult::hasSkippedInputs).
    bool hasSkippedInputs = false;
};

// Write the combined document. Throw on failure; ToolError::stopped when stopped.
CombinedOutput writeMergedPdf(const CombinedOutputJob& job);    // engine/combined_output.cpp
CombinedOutput writePicturesPdf(const CombinedOutputJob& job);  // engine/pictures_pdf_output.cpp

}  // namespace quarrix
