#include "platform/memory/freed_memory.h"

#include <malloc.h>

namespace quarrix::memory {

namespace {

// A 1080p picture of video (3 MB) and anything larger is mapped on its own; decoders and
// encoders keep their pictures in pools, so the mappings are made once per job, not per picture.
constexpr int mappedFrom = 256 << 10;
constexpr int keptAtTop = 256 << 10;

}  // namespace

void returnFreedMemory() { malloc_trim(0); }

void returnFreedMemoryPromptly() {
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
    mallopt(M_TRIM_THRESHOLD, keptAtTop);
}

}  // namespace quarrix::memory
