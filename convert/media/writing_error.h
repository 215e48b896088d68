// The error a person sees when the system refused an output of the media engines (a full disk, a
// quota, a read-only folder): it names the file, as the other tools do ("Couldn’t save “clip.mp4”
// (No space left on device)."), so nobody takes it for a fault of the source. Failures of the
// encoders themselves keep each engine's own sentence.
#pragma once

#include "catalog/tool_error.h"
#include "platform/media/media_failure.h"

#include <filesystem>
#include <optional>

namespace quarrix {

// The error for `failure` while writing `output`, when the system refused the file; none when the
// failure was the encoder's or the muxer's own.
inline std::optional<ToolError> refusedWrite(const MediaFailure& failure, const std::filesystem::path& output) {
    if (failure.kind() != MediaFailure::Kind::WriteRefused) return std::nullopt;
    return ToolError::writeFailed(output.filename().string(), failure.reason());
}

}  // namespace quarrix
