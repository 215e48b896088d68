// Signs in a file's own bytes that it was cut short, read without FFmpeg, for the formats whose
// demuxers take a cut file for a whole one: an Ogg stream whose last page doesn't close it (FFmpeg
// measures the stream by the last page there), and an ID3 tag that runs past the end of the file
// (FFmpeg then finds no sound and calls the file foreign).
#pragma once

#include <filesystem>

namespace quarrix::av {

// Whether the last whole Ogg page of the file lacks the end-of-stream mark every Ogg writer
// puts on a stream's last page. False when no whole page can be found near the end, or the file
// can't be read: nothing then says it was cut.
bool isOggEndMissing(const std::filesystem::path& file);

// Whether the file opens with an ID3v2 tag that states more bytes than the file holds.
bool endsInsideId3Tag(const std::filesystem::path& file);

}  // namespace quarrix::av
