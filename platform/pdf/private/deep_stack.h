// MuPDF follows object references recursively in places (the writer's marking of used objects,
// copying a page into another document): one stack frame for each reference in a chain. A file
// whose references chain through a few hundred thousand objects overflows an ordinary thread's
// stack there, and the whole process dies. Such work runs here instead, on a thread whose stack
// is sized by the number of objects the chain can pass through.
#pragma once

#include <cstddef>
#include <functional>

namespace quarrix::pdf::detail {

// The stack that recursion through `objectCount` objects needs, with room for the rest.
std::size_t stackForObjects(std::size_t objectCount);

// Runs `work` on a new thread with a stack of `bytes` and waits for it; what `work` throws is
// thrown here. The calling thread only waits meanwhile, so a document and its context are never
// used by two threads at once. Throws PdfFailure TooLarge when no such thread can be made.
void runWithStack(std::size_t bytes, const std::function<void()>& work);

}  // namespace quarrix::pdf::detail
