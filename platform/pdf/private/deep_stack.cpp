#include "platform/pdf/private/deep_stack.h"

#include "platform/pdf/pdf_failure.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

// Where the main thread's stack began, kept by the dynamic loader.
extern "C" void* __libc_stack_end;

namespace quarrix::pdf::detail {

namespace {

// Measured at about 100 bytes a reference in MuPDF's writer; sanitizer builds take more.
constexpr std::size_t bytesPerObject = 512;
constexpr std::size_t baseStack = std::size_t{16} << 20;
// Address space only: the pages a stack never touches are never given memory.
constexpr std::size_t largestStack = std::size_t{4} << 30;

// What a chain of references needs beyond its own frames when it runs on the calling thread:
// the caller's frames below and MuPDF's other calls on top.
constexpr std::size_t callerReserve = std::size_t{4} << 20;

// The lowest address the calling thread's stack may reach, 0 when unknown. Asked once per
// thread. The main thread's stack grows down from where it began to the stack limit: asking the
// thread library instead would read the whole memory map of the process.
std::uintptr_t stackBottom() {
    thread_local const std::uintptr_t bottom = [] {
        if (gettid() == getpid()) {
            rlimit limit{};
            const auto top = reinterpret_cast<std::uintptr_t>(__libc_stack_end);
            if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= top)
                return std::uintptr_t{0};
            return top - static_cast<std::uintptr_t>(limit.rlim_cur);
        }
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) != 0) return std::uintptr_t{0};
        void* lowest = nullptr;
        std::size_t size = 0;
        const bool isKnown = pthread_attr_getstack(&attributes, &lowest, &size) == 0;
        pthread_attr_destroy(&attributes);
        return isKnown ? reinterpret_cast<std::uintptr_t>(lowest) : std::uintptr_t{0};
    }();
    return bottom;
}

// The stack the calling thread has left below this frame.
std::size_t stackLeft() {
    const char here = 0;
    const auto top = reinterpret_cast<std::uintptr_t>(&here);
    const std::uintptr_t bottom = stackBottom();
    return bottom != 0 && top > bottom ? top - bottom : 0;
}

struct Job {
    const std::function<void()>* work;
    std::exception_ptr failure;
};

void* runJob(void* state) {
    auto* job = static_cast<Job*>(state);
    try {
        (*job->work)();
    } catch (...) {
        job->failure = std::current_exception();
    }
    return nullptr;
}

}  // namespace

std::size_t stackForObjects(std::size_t objectCount) {
    return std::min(largestStack, baseStack + std::min(objectCount, largestStack / bytesPerObject) * bytesPerObject);
}

void runWithStack(std::size_t bytes, const std::function<void()>& work) {
    // Most documents are small enough for the caller's own stack: a thread for each of them
    // would cost a start and two hand-offs per call (per input of a merge).
    if (bytes - std::min(bytes, baseStack) + callerReserve <= stackLeft()) return work();
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) throw PdfFailure(PdfFailure::Kind::TooLarge, "no thread attributes");
    const int sized = pthread_attr_setstacksize(&attributes, bytes);
    Job job{&work, nullptr};
    pthread_t thread;
    const int started = sized == 0 ? pthread_create(&thread, &attributes, runJob, &job) : sized;
    pthread_attr_destroy(&attributes);
    if (started != 0)
        throw PdfFailure(PdfFailure::Kind::TooLarge, std::string("cannot start a worker: ") + std::strerror(started));
    pthread_join(thread, nullptr);
    if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace quarrix::pdf::detail
