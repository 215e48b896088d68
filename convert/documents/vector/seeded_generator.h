// A small, fully specified random generator (SplitMix64), so that tracing the same picture twice
// gives the same palette and therefore the same bytes, on every machine and every run.
#pragma once

#include <cstdint>

namespace quarrix::VectorOps {

class SeededGenerator {
public:
    explicit SeededGenerator(std::uint64_t state) : m_state(state) {}

    std::uint64_t next() {
        m_state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, bound) for bound > 0, without modulo bias: the high half of a 128-bit
    // product, drawn again while the low half falls in the short first stretch.
    std::uint64_t next(std::uint64_t bound) {
        unsigned __int128 product = static_cast<unsigned __int128>(next()) * bound;
        if (static_cast<std::uint64_t>(product) < bound) {
            const std::uint64_t threshold = (0 - bound) % bound;
            while (static_cast<std::uint64_t>(product) < threshold)
                product = static_cast<unsigned __int128>(next()) * bound;
        }
        return static_cast<std::uint64_t>(product >> 64);
    }

    // Uniform in [0, upper) for upper > 0, from the low 24 bits of one draw (all a float holds).
    float nextBelow(float upper) {
        for (;;) {
            const float unit = static_cast<float>(next() & 0xFFFFFFu) * 0x1p-24f;
            const float value = unit * upper;
            if (value != upper) return value;
        }
    }

private:
    std::uint64_t m_state;
};

}  // namespace quarrix::VectorOps
