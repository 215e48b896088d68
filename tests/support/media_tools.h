// Small media fixtures made with the ffmpeg command line, and ffprobe's view of an output, for
// the tests of the media layer and the sound and video engines.
#pragma once

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell.h"
#include "support/temp_folder.h"

namespace quarrix::testing {

// Runs `ffmpeg -v error -y <arguments> <output>` and returns whether it succeeded.
inline bool ffmpeg(const std::string& arguments, const std::filesystem::path& output) {
    const std::string command = "ffmpeg -nostdin -v error -y " + arguments + " " + quoted(output);
    return std::system(command.c_str()) == 0;
}

// A sine tone of `seconds` at `rate` Hz with `channels` channels; `extra` goes before the output
// (codec, sample format, tags).
inline std::filesystem::path makeTone(const std::filesystem::path& output, int rate = 44100, int channels = 2,
                                      const std::string& extra = {}, double seconds = 1) {
    const std::string arguments = "-f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
                                  ":sample_rate=" + std::to_string(rate) + " -ac " + std::to_string(channels) + " " +
                                  extra;
    if (!ffmpeg(arguments, output)) return {};
    return output;
}

// A 64×48 H.264 picture at ten frames a second with a tone in AAC, `seconds` long, in the
// container the output's extension names. Two seconds leave room to cut a file to well under
// half its media: the container's header and the decoder's look-ahead take a share of a tiny one.
inline bool makeClip(const std::filesystem::path& output, int seconds) {
    const std::string length = std::to_string(seconds);
    return ffmpeg("-f lavfi -i testsrc=size=64x48:rate=10:duration=" + length + " -f lavfi -i sine=duration=" + length +
                      " -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest",
                  output);
}

// A 16×16 PNG picture (a cover).
inline std::filesystem::path makeCover(const std::filesystem::path& output) {
    if (!ffmpeg("-f lavfi -i color=c=red:s=16x16 -frames:v 1", output)) return {};
    return output;
}

// The first `fraction` of a file's bytes, as an interrupted download or copy leaves it.
inline std::filesystem::path cutShort(const std::filesystem::path& source, double fraction,
                                      const std::filesystem::path& output) {
    const std::string bytes = readFile(source);
    std::ofstream(output, std::ios::binary) << bytes.substr(0, static_cast<size_t>(double(bytes.size()) * fraction));
    return output;
}

// `size` bytes that are no media at all, the same on every run.
inline std::string noise(size_t size) {
    std::mt19937 generator(17);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

// ffprobe's streams and format of a file as JSON; null when ffprobe can't read it.
inline nlohmann::json probe(const std::filesystem::path& file) {
    const std::string command =
        "ffprobe -v error -show_streams -show_format -of json " + quoted(file) + " 2>/dev/null";
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, count);
        if (::pclose(pipe) != 0) return nullptr;
    }
    return nlohmann::json::parse(text, nullptr, false);
}

// The first stream of a kind ("audio", "video") in a probe; null when there is none.
inline nlohmann::json firstStream(const nlohmann::json& probed, const std::string& kind) {
    if (!probed.is_object() || !probed.contains("streams")) return nullptr;
    for (const auto& stream : probed["streams"])
        if (stream.value("codec_type", "") == kind) return stream;
    return nullptr;
}

// A format-level tag, matched without regard to case; empty when absent.
inline std::string formatTag(const nlohmann::json& probed, std::string key) {
    if (!probed.is_object() || !probed["format"].contains("tags")) return {};
    for (const auto& [name, value] : probed["format"]["tags"].items()) {
        std::string lowered = name;
        for (auto& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (lowered == key) return value.get<std::string>();
    }
    return {};
}

// ffprobe's answer to `arguments` ("-show_entries stream=width,height") as CSV lines without
// section names, one per stream, packet or frame; empty lines dropped.
inline std::vector<std::string> probeLines(const std::string& arguments, const std::filesystem::path& file) {
    std::istringstream text(commandOutput("ffprobe -v error " + arguments + " -of csv=p=0 " + quoted(file)));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace quarrix::testing
