// The length a WAV file's header states for its sound, read without FFmpeg. FFmpeg sets that
// statement aside when the file holds fewer bytes than it announces and guesses the length from
// the bytes that are there: just the file whose claim matters, one cut short.
#pragma once

#include <filesystem>
#include <optional>

namespace quarrix::av {

// Seconds: the data chunk's size over the frame size and rate its format chunk gives. Nothing
// for a file that is no RIFF WAVE, states no usable size (0, or the near-2 GB or 0xFFFFFFFF
// placeholders of writers that stream), or cannot be read.
std::optional<double> statedWaveSeconds(const std::filesystem::path& file);

}  // namespace quarrix::av
