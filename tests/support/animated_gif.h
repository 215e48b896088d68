// A tiny animated GIF written byte by byte: a four-colour palette (red, green, blue, white),
// frames painted by a function, each with its own delay, looping forever. The picture data is
// LZW with a clear code before every second pixel, so codes stay three bits wide and no table
// needs building.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace quarrix::testing {

enum GifColour : std::uint8_t { GifRed = 0, GifGreen = 1, GifBlue = 2, GifWhite = 3 };

// paint(frame, x, y) gives the colour of each pixel; delays are in hundredths of a second. With
// `seeThrough` >= 0, pixels of that colour are transparent and every frame is cleared after it
// shows, so each frame stands alone.
inline std::string animatedGif(int width, int height, const std::vector<int>& delays,
                               const std::function<GifColour(int, int, int)>& paint, int seeThrough = -1) {
    std::string gif = "GIF89a";
    const auto word = [&gif](int value) {
        gif += static_cast<char>(value & 0xFF);
        gif += static_cast<char>((value >> 8) & 0xFF);
    };
    word(width);
    word(height);
    gif += "\xF1";  // a global palette of four colours
    gif += std::string("\0\0", 2);
    gif += std::string("\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\xFF", 12);
    gif += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\0\0\0", 19);
    for (int frame = 0; frame < static_cast<int>(delays.size()); ++frame) {
        // Graphic control: keep the frame (or clear it, with a transparent colour), delay follows.
        gif += std::string(seeThrough < 0 ? "\x21\xF9\x04\x04" : "\x21\xF9\x04\x09", 4);
        word(delays[static_cast<std::size_t>(frame)]);
        gif += static_cast<char>(seeThrough < 0 ? 0 : seeThrough);
        gif += std::string("\0", 1);
        gif += "\x2C";
        word(0);
        word(0);
        word(width);
        word(height);
        gif += std::string("\0\x02", 2);  // no local palette; LZW minimum code size 2
        std::vector<int> codes;
        for (int index = 0; index < width * height; ++index) {
            if (index % 2 == 0) codes.push_back(4);  // clear
            codes.push_back(paint(frame, index % width, index / width));
        }
        codes.push_back(5);  // end of information
        std::string data;
        int bits = 0, filled = 0;
        for (int code : codes) {
            bits |= code << filled;
            filled += 3;
            while (filled >= 8) {
                data += static_cast<char>(bits & 0xFF);
                bits >>= 8;
                filled -= 8;
            }
        }
        if (filled > 0) data += static_cast<char>(bits & 0xFF);
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::string block = data.substr(at, 255);
            gif += static_cast<char>(block.size());
            gif += block;
        }
        gif += std::string("\0", 1);
    }
    gif += "\x3B";
    return gif;
}

inline std::filesystem::path writeAnimatedGif(const std::filesystem::path& file, int width, int height,
                                              const std::vector<int>& delays,
                                              const std::function<GifColour(int, int, int)>& paint,
                                              int seeThrough = -1) {
    std::ofstream(file, std::ios::binary) << animatedGif(width, height, delays, paint, seeThrough);
    return file;
}

}  // namespace quarrix::testing
