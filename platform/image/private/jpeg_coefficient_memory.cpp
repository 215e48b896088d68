/*
 * Replaces three entries of a libjpeg decoder's memory manager so that its block arrays live in
 * FreshMemory. libjpeg first requests each array, which only records its dimensions, then realizes
 * them all, which maps the memory, and from then on asks for rows by access. The callbacks find
 * their object through the decoder's client_data, so that pointer must stay untouched while the
 * decoder lives.
 */
#include "platform/image/private/jpeg_coefficient_memory.h"

#include <jerror.h>

namespace quarrix::image {

namespace {

CoefficientMemory& memoryOf(j_common_ptr info) { return *static_cast<CoefficientMemory*>(info->client_data); }

}  // namespace

// Call once, after the decoder is created and before it requests arrays; a second call would save
// realize as its own successor and recurse without end.
void CoefficientMemory::serve(jpeg_decompress_struct& decoder) {
    decoder.client_data = this;
    m_realizeOthers = decoder.mem->realize_virt_arrays;
    decoder.mem->request_virt_barray = request;
    decoder.mem->realize_virt_arrays = realize;
    decoder.mem->access_virt_barray = access;
}

// The calls below run inside libjpeg and leave by its error handler's jump: nothing in them owns
// anything that would need a destructor.

jvirt_barray_ptr CoefficientMemory::request(j_common_ptr info, int pool, boolean, JDIMENSION blocksPerRow,
                                            JDIMENSION rows, JDIMENSION) {
    CoefficientMemory& memory = memoryOf(info);
    if (pool != JPOOL_IMAGE) ERREXIT1(info, JERR_BAD_POOL_ID, pool);
    if (memory.m_count == memory.m_arrays.size()) ERREXIT1(info, JERR_OUT_OF_MEMORY, 10);
    Array& array = memory.m_arrays[memory.m_count++];
    array.blocksPerRow = blocksPerRow;
    array.rows = rows;
    // The handle is the slot's own address, which holds because m_arrays never reallocates.
    return reinterpret_cast<jvirt_barray_ptr>(&array);
}

void CoefficientMemory::realize(j_common_ptr info) {
    CoefficientMemory& memory = memoryOf(info);
    for (std::size_t index = 0; index < memory.m_count; ++index) {
        Array& array = memory.m_arrays[index];
        // Arrays mapped by an earlier call keep their coefficients.
        if (!array.memory.empty()) continue;
        // Blocks first, page-aligned; the row starts after them.
        const std::size_t rowBytes = std::size_t{array.blocksPerRow} * sizeof(JBLOCK);
        // For 500 blocks by 375 rows: 64,000 bytes a row, 24,000,000 in all, then 375 row
        // pointers.
        const std::size_t blockBytes = rowBytes * array.rows;
        // Zero-filled memory answers libjpeg's pre-zeroing too; the rest only ever reads what
        // it wrote.
        array.memory = FreshMemory(blockBytes + std::size_t{array.rows} * sizeof(JBLOCKROW));
        if (array.memory.empty()) ERREXIT1(info, JERR_OUT_OF_MEMORY, 11);
        char* const blocks = array.memory.data();
        array.rowStarts = reinterpret_cast<JBLOCKROW*>(blocks + blockBytes);
        for (JDIMENSION row = 0; row < array.rows; ++row)
            array.rowStarts[row] = reinterpret_cast<JBLOCKROW>(blocks + rowBytes * row);
    }
    memory.m_realizeOthers(info);
}

JBLOCKARRAY CoefficientMemory::access(j_common_ptr info, jvirt_barray_ptr handle, JDIMENSION startRow,
                                      JDIMENSION rowCount, boolean) {
    const Array& array = *reinterpret_cast<const Array*>(handle);
    // Testing startRow first keeps the unsigned subtraction from wrapping: with 375 rows, start
    // 374 and count 2 fails as 2 > 1.
    if (array.memory.empty() || startRow > array.rows || rowCount > array.rows - startRow)
        ERREXIT(info, JERR_BAD_VIRTUAL_ACCESS);
    return array.rowStarts + startRow;
}

}  // namespace quarrix::image
