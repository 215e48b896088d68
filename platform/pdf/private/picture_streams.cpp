/*
 * Reads the colour facts out of a JPEG's marker segments and, as a separate job with no shared
 * state, packs raw samples into a filtered zlib stream. The JPEG reader steps from segment to
 * segment by their lengths and judges the Adobe mark and the profile only after the walk, since
 * the component count may come later than both. The packer tries five filters on each row, keeps
 * the cheapest and deflates all rows in one go.
 */
#include "platform/pdf/private/picture_streams.h"

#include "platform/pdf/pdf_failure.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

namespace quarrix::pdf::detail {

JpegColour jpegColour(std::span<const std::uint8_t> jpeg) {
    JpegColour colour;
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return colour;
    bool isAdobe = false;
    std::map<int, std::string_view> iccParts;  // by sequence number, which starts at 1
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const std::uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) break;
        // The length counts its own two bytes: a length of 16 means 14 bytes of payload, and the
        // next marker lies 18 bytes on.
        const std::size_t length = (std::size_t(jpeg[at + 2]) << 8) | jpeg[at + 3];
        if (length < 2 || at + 2 + length > jpeg.size()) break;
        const std::string_view payload(reinterpret_cast<const char*>(jpeg.data() + at + 4), length - 2);
        // C4, C8 and CC lie among the frame markers but start no frame: Huffman tables, a reserved
        // code and arithmetic coding conditions.
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // A frame's payload is precision (1 byte), height (2), width (2), then the component count
        // at index 5.
        if (isFrame && payload.size() >= 6) colour.components = static_cast<std::uint8_t>(payload[5]);
        if (marker == 0xEE && payload.substr(0, 5) == "Adobe") isAdobe = true;
        // The explicit length keeps the closing zero byte in the mark.
        constexpr std::string_view iccMark{"ICC_PROFILE\0", 12};
        // After the mark come the part's sequence number and the number of parts. The second is
        // skipped, and emplace keeps the earlier part when a number comes twice.
        if (marker == 0xE2 && payload.size() > iccMark.size() + 2 && payload.substr(0, iccMark.size()) == iccMark)
            iccParts.emplace(static_cast<std::uint8_t>(payload[iccMark.size()]), payload.substr(iccMark.size() + 2));
        at += 2 + length;
    }
    colour.isInvertedCmyk = isAdobe && colour.components == 4;
    std::string profile;
    int expected = 1;
    for (const auto& [sequence, part] : iccParts) {
        // With parts 1 and 3, the 3 meets an expected 2 and the profile stays empty.
        if (sequence != expected++) return colour;  // a part is missing: no profile at all
        profile.append(part);
    }
    // The profile's colour space must be the picture's, or readers reject the picture.
    if (profile.size() >= 128) {
        const std::string_view space = std::string_view(profile).substr(16, 4);
        const bool fits = (colour.components == 1 && space == "GRAY") || (colour.components == 3 && space == "RGB ") ||
                          (colour.components == 4 && space == "CMYK");
        if (fits) colour.iccProfile = std::move(profile);
    }
    return colour;
}

namespace {

// Left 10, up 20 and upper left 12 give an estimate of 18, at distances 8, 2 and 6, so up is
// chosen. The order of the tests settles ties as PNG demands: left, up, upper left.
int paeth(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return left;
    return toUp <= toUpLeft ? up : upLeft;
}

}  // namespace

std::string pngPredictedDeflate(std::span<const std::uint8_t> samples, int width, int height, int channels) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * channels;
    if (width < 1 || height < 1 || samples.size() < rowBytes * height)
        throw PdfFailure(PdfFailure::Kind::Failed, "pixel buffer does not match its size");
    std::vector<std::uint8_t> filtered((rowBytes + 1) * height);
    const std::vector<std::uint8_t> zeros(rowBytes, 0);
    std::array<std::vector<std::uint8_t>, 5> candidates;
    for (auto& candidate : candidates) candidate.resize(rowBytes);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = samples.data() + rowBytes * y;
        const std::uint8_t* above = y > 0 ? row - rowBytes : zeros.data();
        std::array<long, 5> costs{};
        for (std::size_t x = 0; x < rowBytes; ++x) {
            const int left = x >= std::size_t(channels) ? row[x - channels] : 0;
            const int upLeft = x >= std::size_t(channels) ? above[x - channels] : 0;
            const int predictions[5] = {0, left, above[x], (left + above[x]) / 2, paeth(left, above[x], upLeft)};
            for (int filter = 0; filter < 5; ++filter) {
                const auto residue = static_cast<std::uint8_t>(row[x] - predictions[filter]);
                candidates[filter][x] = residue;
                // A residue of 250 stands for -6 and costs 6.
                costs[filter] += residue < 128 ? residue : 256 - residue;  // as signed bytes
            }
        }
        // The position in the array is also PNG's filter number, written before the row; a tie
        // goes to the lower one.
        const int best = static_cast<int>(std::min_element(costs.begin(), costs.end()) - costs.begin());
        std::uint8_t* target = filtered.data() + (rowBytes + 1) * y;
        target[0] = static_cast<std::uint8_t>(best);
        std::copy(candidates[best].begin(), candidates[best].end(), target + 1);
    }
    // This is the worst case; compress2 replaces it with the real size, hence the resize
    // afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, filtered.data(),
                  static_cast<uLong>(filtered.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw PdfFailure(PdfFailure::Kind::Failed, "deflate failed");
    packed.resize(packedSize);
    return packed;
}

}  // namespace quarrix::pdf::detail
