// Where libjpeg keeps a multi-scan JPEG's coefficients while it reads the scans.
//
// A progressive picture cannot be decoded row by row: libjpeg holds every coefficient of the
// whole picture (128 bytes per 8 × 8 block and channel, 72 MB for 12 MP in full colour) until
// the last scan. Its own memory manager takes that from malloc and zeroes it, which on a fresh
// mapping means a page fault for every 4 KB page, and that cost more than the decoding itself.
// Here the arrays are fresh memory of their own (see FreshMemory), which comes zeroed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "platform/image/private/fresh_memory.h"

namespace quarrix::image {

// Serves the whole-picture coefficient arrays of one decompressor. Lives longer than the
// decompressor it serves, which is destroyed first; the arrays are given back with it.
class CoefficientMemory {
public:
    CoefficientMemory() = default;
    CoefficientMemory(const CoefficientMemory&) = delete;
    CoefficientMemory& operator=(const CoefficientMemory&) = delete;
    ~CoefficientMemory() = default;

    // Takes over `decoder`'s coefficient arrays; its other memory stays libjpeg's. Uses the
    // decoder's `client_data`.
    void serve(jpeg_decompress_struct& decoder);

private:
    struct Array {
        JDIMENSION blocksPerRow = 0;
        JDIMENSION rows = 0;
        FreshMemory memory;
        JBLOCKROW* rowStarts = nullptr;  // into `memory`, after the blocks
    };

    static jvirt_barray_ptr request(j_common_ptr info, int pool, boolean preZero, JDIMENSION blocksPerRow,
                                    JDIMENSION rows, JDIMENSION maxAccess);
    static void realize(j_common_ptr info);
    static JBLOCKARRAY access(j_common_ptr info, jvirt_barray_ptr array, JDIMENSION startRow, JDIMENSION rowCount,
                              boolean writable);

    // One array per colour channel at most.
    std::array<Array, MAX_COMPONENTS> m_arrays{};
    std::size_t m_count = 0;
    void (*m_realizeOthers)(j_common_ptr) = nullptr;
};

}  // namespace quarrix::image
