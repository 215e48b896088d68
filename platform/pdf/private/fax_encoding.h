// Black-and-white pictures re-stored as CCITT Group 4, the fax coding of scanners: a page of text
// takes a fraction of its Flate size, and readers decode it back to the very same bits.
#pragma once

#include "platform/pdf/private/mupdf.h"

#include <cstdint>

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

// Replaces a plain grey picture with `grey` (8-bit samples, rows `stride` bytes apart, drawn on
// white at `width` × `height`) cut at half grey, in Group 4, when that is smaller.
bool storeThresholdedAsFax(fz_context* context, pdf_document* document, pdf_obj* object, const std::uint8_t* grey,
                           int width, int height, int stride);

}  // namespace quarrix::pdf::detail
