// Which video encoders this machine really has: an encoder counts only when it opens, since a
// library can list a codec whose encoder is missing or broken at run time.
#pragma once

#include "platform/media/media_writer.h"

namespace quarrix {

// Opens the encoder for a small picture and closes it again. Never throws.
bool canOpenEncoder(VideoCompression codec);

}  // namespace quarrix
