// Gives memory the program has freed back to the system. A batch of pictures leaves the C heap
// holding hundreds of megabytes of freed blocks, spread over the arenas of the worker threads
// that decoded them; without a trim they stay counted against the program long after the work.
#pragma once

namespace quarrix::memory {

// Returns the free memory at the top and inside every arena of the C heap. Takes a few
// milliseconds on a large heap: for quiet moments, such as a job queue gone idle.
void returnFreedMemory();

}  // namespace quarrix::memory
