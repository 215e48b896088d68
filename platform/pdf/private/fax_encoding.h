// Black-and-white pictures re-stored as CCITT Group 4, the fax coding of scanners: a page of text
// takes a fraction of its Flate size, and readers decode it back to the very same bits.
#pragma once

#include "platform/pdf/private/mupdf.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarrix::pdf::detail {

// A picture of one bit per pixel (a stencil mask, or one colour component at 1 bit) in a filter
// that fax coding might beat: not fax, JBIG2 or a lossy picture coding already.
bool isBitonal(fz_context* context, pdf_obj* object);

// Whether the bitonal picture is plain device grey with no stencil or colour-key mask, so that
// its drawing on white, cut at half grey, shows the same picture.
bool isPlainGreyBits(fz_context* context, pdf_obj* object);

// Replaces the picture's stream with the Group 4 coding of its own sample bits when that is
// smaller, keeping every other entry (Decode, masks, colour space). Returns whether it did;
// samples that do not decode to the picture's full size stay as they are.
bool storeAsFax(fz_context* context, pdf_document* document, pdf_obj* object);

// The steps of it, for coding on another thread. The picture's own sample bits, rows padded to
// whole bytes; nothing when they do not decode to its full size. On the document's thread.
std::optional<std::vector<unsigned char>> sampleBits(fz_context* context, pdf_obj* object);
// 8-bit grey samples (rows `stride` bytes apart) cut at half grey, as sample bits. Any thread.
std::vector<unsigned char> thresholded(const std::uint8_t* grey, int width, int height, int stride);
// The Group 4 coding of sample bits; decoded with the default parameters, each bit comes back as
// it went in. Any thread, with its own context.
std::string faxCoded(fz_context* context, const unsigned char* bits, int width, int height);
// Puts `fax` in place of the picture's stream when that is smaller. A redrawn picture also takes
// the new size and is plain device grey without a Decode array.
bool storeFaxWhenSmaller(fz_context* context, pdf_document* document, pdf_obj* object, const std::string& fax,
                         int width, int height, bool isRedrawn);

}  // namespace quarrix::pdf::detail
