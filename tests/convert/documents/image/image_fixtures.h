// Small generated pictures and command-line probes (vipsheader, exiftool) for the image tests.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/documents/image/image_ops.h"

namespace quarrix::testing {

using Rgba = std::array<std::uint8_t, 4>;

// A width × height picture whose pixel (x, y) is paint(x, y).
inline image::Bitmap makePicture(int width, int height, const std::function<Rgba(int, int)>& paint) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (auto channel : paint(x, y)) pixels.push_back(channel);
    return image::Bitmap::fromRgba(width, height, pixels);
}

inline Rgba pixelAt(const image::Bitmap& picture, int x, int y) {
    const auto pixels = picture.rgba();
    const std::size_t at = (static_cast<std::size_t>(y) * picture.width() + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// Standard output of a shell command (arguments must already be quoted).
inline std::string commandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), read);
        ::pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    return output;
}

inline std::string shellQuoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// "40x30" as vipsheader reads the file; empty when it cannot open it.
inline std::string headerSize(const std::filesystem::path& file) {
    return commandOutput("vipsheader -f width " + shellQuoted(file)) + "x" +
           commandOutput("vipsheader -f height " + shellQuoted(file));
}

// One tag as exiftool prints it in numbers (-n); empty when absent.
inline std::string exifTag(const std::filesystem::path& file, const std::string& tag) {
    return commandOutput("exiftool -s3 -n -" + tag + " " + shellQuoted(file));
}

inline void setExifTags(const std::filesystem::path& file, const std::string& assignments) {
    commandOutput("exiftool -q -overwrite_original " + assignments + " " + shellQuoted(file));
}

inline std::string describe(const Rgba& pixel) {
    return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]) + "," +
           std::to_string(pixel[3]);
}

inline ::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance = 12) {
    for (std::size_t i = 0; i < 4; ++i)
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance)
            return ::testing::AssertionFailure() << describe(actual) << " is not near " << describe(expected);
    return ::testing::AssertionSuccess();
}

inline constexpr Rgba red{255, 0, 0, 255};
inline constexpr Rgba green{0, 255, 0, 255};
inline constexpr Rgba blue{0, 0, 255, 255};
inline constexpr Rgba white{255, 255, 255, 255};
inline constexpr Rgba clear{0, 0, 0, 0};

}  // namespace quarrix::testing
