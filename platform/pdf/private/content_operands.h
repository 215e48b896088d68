// Numbers, colours and glyph codes as our appearance streams write them: short decimals without
// trailing zeros, and glyph numbers in hexadecimal as an Identity-encoded font reads them.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace quarrix::pdf::detail {

inline std::string decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", std::abs(value) < 0.0005 ? 0.0 : value);
    std::string result = text;
    while (!result.empty() && result.back() == '0') result.pop_back();
    if (!result.empty() && result.back() == '.') result.pop_back();
    return result;
}

// The operator setting a grey, RGB or CMYK colour for stroking or filling; black for any other
// number of components.
inline std::string colorOperator(const std::vector<double>& color, bool isStroke) {
    std::string operands;
    for (double component : color) operands += decimal(component) + " ";
    switch (color.size()) {
    case 1: return operands + (isStroke ? "G" : "g");
    case 3: return operands + (isStroke ? "RG" : "rg");
    case 4: return operands + (isStroke ? "K" : "k");
    default: return isStroke ? "0 G" : "0 g";
    }
}

inline std::string glyphCodes(const std::vector<int>& glyphs) {
    std::string text = "<";
    for (int glyph : glyphs) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(glyph) & 0xffff);
        text += digits;
    }
    return text + ">";
}

}  // namespace quarrix::pdf::detail
