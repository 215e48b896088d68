// Generated pictures for the background-removal tests: a shaded disc (the subject) on a light,
// noisy background, and a plain wall with nothing on it. Deterministic, so a failure repeats.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/scoped_environment.h"

namespace quarrix::testing {

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // packed RGB rows
};

struct Disc {
    double centreX, centreY, radius;
};

// The disc is centred, its radius a quarter of the shorter side; shaded like a lit ball so it is
// not a flat colour the model could take for a hole in the wall.
inline Disc discOf(int width, int height) { return {width / 2.0, height / 2.0, std::min(width, height) / 4.0}; }

inline RgbPicture discOnNoisyBackground(int width, int height) {
    RgbPicture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    const Disc disc = discOf(width, height);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* pixel = &picture.pixels[(static_cast<std::size_t>(y) * width + x) * 3];
            const double dx = x + 0.5 - disc.centreX, dy = y + 0.5 - disc.centreY;
            const double distance = std::sqrt(dx * dx + dy * dy);
            if (distance <= disc.radius) {
                const double light = 1.0 - 0.6 * distance / disc.radius;
                pixel[0] = static_cast<std::uint8_t>(40 + 180 * light);
                pixel[1] = static_cast<std::uint8_t>(30 + 60 * light);
                pixel[2] = static_cast<std::uint8_t>(20 + 40 * light);
            } else {
                seed = seed * 1664525u + 1013904223u;
                const int noise = static_cast<int>(seed >> 27);  // 0…31
                pixel[0] = static_cast<std::uint8_t>(205 + noise);
                pixel[1] = static_cast<std::uint8_t>(205 + noise);
                pixel[2] = static_cast<std::uint8_t>(200 + noise);
            }
        }
    }
    return picture;
}

inline RgbPicture plainWall(int width, int height) {
    RgbPicture picture{width, height, {}};
    picture.pixels.assign(static_cast<std::size_t>(width) * height * 3, 0);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 3) {
        picture.pixels[i] = 196;
        picture.pixels[i + 1] = 190;
        picture.pixels[i + 2] = 181;
    }
    return picture;
}

}  // namespace quarrix::testing
