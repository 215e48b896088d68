// The operating system's part of a library's error message. libvips, MuPDF and libzip report a
// failed write as a sentence of their own with the system's description inside it ("unable to
// write to target …: No space left on device"); that description is what a person can act on (a
// full disk, a quota, a file too large for the volume), while the rest means nothing to them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarrix::fs {

// The system's description of a failed file write found in `message` ("No space left on device"),
// or none when the message holds none. Only failures of writing files are looked for, so a word
// of the library's own is never taken for one.
// `ignoring` is a text to pass over, such as the file's own path, whose name may hold any words.
std::optional<std::string> systemReasonIn(std::string_view message, std::string_view ignoring = {});

// "No space left on device" when the volume holding `folder` has no room left for this user's
// files. For writers that report a failed write without the system's words (ImageMagick's):
// asked at once, while the partial file still takes up the room.
std::optional<std::string> fullVolumeReason(const std::filesystem::path& folder);

// The system's description of `errorNumber` when it is a failure of writing files, else none.
std::optional<std::string> writeFailureReason(int errorNumber);

}  // namespace quarrix::fs
