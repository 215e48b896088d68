// The type of a file from its name alone, as a MIME type ("image/jpeg"). A small fixed table of
// the formats Quarrix works with answers first, so those never depend on how the system's type
// database happens to be configured; every other extension is looked up in the shared-mime-info
// glob files. Nothing here opens the file being asked about, so it is safe to call for every
// file of a large folder and from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarrix::file_types {

// The MIME type for a file-name extension (without the dot, in any letter case), or nothing when
// neither the fixed table nor the system's glob files know it.
std::optional<std::string> mimeTypeForExtension(std::string_view extension);

// The MIME type of a name's extension ("Photo.JPG" → "image/jpeg"); nothing without an extension.
std::optional<std::string> mimeTypeForName(std::string_view fileName);

}  // namespace quarrix::file_types
