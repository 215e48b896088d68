// Colour pictures that hold no colour: scanners often store a sheet of black print as RGB, three
// times the samples of the grey picture it really is.
#pragma once

#include <cstdint>
#include <vector>

namespace quarrix::pdf::detail {

// Whether the RGB samples (rows `stride` bytes apart) show no colour a reader would notice: no
// pixel strongly coloured, and the faintly tinted ones (a scanner's noise, JPEG's fringes at
// edges) too few to be a pale colour area of the page.
bool isNearlyGrey(const std::uint8_t* samples, int width, int height, int stride);

// The grey of each RGB pixel (its luma), rows packed.
std::vector<std::uint8_t> greyOf(const std::uint8_t* samples, int width, int height, int stride);

}  // namespace quarrix::pdf::detail
