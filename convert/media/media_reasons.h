// The words the media engines end their reading errors with: "Couldn't read this file (…)" of
// the sound engines and "Couldn’t read this video (…)" of the video engine say the same thing
// about the same file. Free of FFmpeg, so the plain sound path can share it.
#pragma once

#include "platform/media/media_failure.h"

#include <string>

namespace quarrix::MediaReason {

inline constexpr const char* UnsupportedFormat = "this format isn’t supported";
inline constexpr const char* Damaged = "it’s damaged";
inline constexpr const char* StoppedPartway = "it stopped partway";

// Why a source the media layer couldn't open can't be read: the system's reason when it refused
// the file, else what is wrong with the file itself.
inline std::string opening(const MediaFailure& failure) {
    switch (failure.kind()) {
    case MediaFailure::Kind::Unreadable:
        if (failure.reason()) return *failure.reason();
        break;
    case MediaFailure::Kind::Damaged: return Damaged;
    case MediaFailure::Kind::CutShort: return StoppedPartway;
    case MediaFailure::Kind::Unsupported:
    case MediaFailure::Kind::WriteFailed:
    case MediaFailure::Kind::WriteRefused: break;
    }
    return UnsupportedFormat;
}

}  // namespace quarrix::MediaReason
