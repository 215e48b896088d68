#include "platform/pdf/private/deep_stack.h"

#include "platform/pdf/pdf_failure.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <pthread.h>

namespace quarrix::pdf::detail {

namespace {

// Measured at about 100 bytes a reference in MuPDF's writer; sanitizer builds take more.
constexpr std::size_t bytesPerObject = 512;
constexpr std::size_t baseStack = std::size_t{16} << 20;
// Address space only: the pages a stack never touches are never given memory.
constexpr std::size_t largestStack = std::size_t{4} << 30;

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
