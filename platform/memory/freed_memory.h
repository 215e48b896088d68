// Gives memory the program has freed back to the system. A batch of pictures leaves the C heap
// holding hundreds of megabytes of freed blocks, spread over the arenas of the worker threads
// that decoded them; without a trim they stay counted against the program long after the work.
#pragma once

namespace quarrix::memory {

// Returns the free memory at the top and inside every arena of the C heap. Takes a few
// milliseconds on a large heap: for quiet moments, such as a job queue gone idle.
void returnFreedMemory();

// Keeps the C heap from holding on to what a long-running process frees: blocks of 256 KiB and
// more get mappings of their own, given back the moment they are freed, and each thread's arena
// keeps at most 256 KiB free at its top. glibc's own limits start lower but rise with every large
// block freed (up to 32 MiB and 64 MiB), and returnFreedMemory can't reach the top of a thread's
// arena: after one video job a dozen arenas of encoder and decoder threads held some 20 MB each
// that way, for good. Call once, early, before other threads allocate. Command-line runs end
// when their work does, and keep glibc's limits.
void returnFreedMemoryPromptly();

}  // namespace quarrix::memory
