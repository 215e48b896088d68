#include "platform/memory/freed_memory.h"

#include <malloc.h>

namespace quarrix::memory {

void returnFreedMemory() { malloc_trim(0); }

}  // namespace quarrix::memory
