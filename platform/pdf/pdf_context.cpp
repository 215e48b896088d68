// MuPDF contexts: one base context for the whole process, created on first use and never freed
// (worker threads may still be cloning from it while the process ends), and one clone per thread
// that uses this layer, freed when that thread ends. The base context's locks make the shared
// resource store and font cache safe for the clones.
#include "platform/pdf/private/mupdf.h"

#include <array>
#include <mutex>

namespace quarrix::pdf::detail {

namespace {

std::array<std::mutex, FZ_LOCK_MAX> g_locks;

void lockMuPdf(void*, int lock) { g_locks[static_cast<size_t>(lock)].lock(); }
void unlockMuPdf(void*, int lock) { g_locks[static_cast<size_t>(lock)].unlock(); }

// MuPDF prints warnings and repair notes to stderr by default; the command line's report must
// stay clean, and every failure that matters reaches the caller as an exception anyway.
void ignoreMessage(void*, const char*) {}

void silence(fz_context* context) {
    fz_set_warning_callback(context, ignoreMessage, nullptr);
    fz_set_error_callback(context, ignoreMessage, nullptr);
}

fz_context* baseContext() {
    static fz_context* const base = [] {
        static fz_locks_context locks{nullptr, lockMuPdf, unlockMuPdf};
        fz_context* context = fz_new_context(nullptr, &locks, FZ_STORE_DEFAULT);
        if (context) silence(context);
        return context;
    }();
    return base;
}

struct ThreadContext {
    fz_context* context = nullptr;
    ThreadContext() {
        if (fz_context* base = baseContext()) {
            context = fz_clone_context(base);
            if (context) silence(context);
        }
    }
    ~ThreadContext() {
        if (context) fz_drop_context(context);
    }
};

}  // namespace

fz_context* threadContext() {
    thread_local ThreadContext owner;
    if (!owner.context) throw PdfFailure(PdfFailure::Kind::TooLarge, "cannot create a MuPDF context");
    return owner.context;
}

PdfFailure caughtFailure(fz_context* context) {
    const int code = fz_caught(context);
    const char* message = fz_caught_message(context);
    const std::string detail = message ? message : "";
    switch (code) {
    case FZ_ERROR_MEMORY: return PdfFailure(PdfFailure::Kind::TooLarge, detail);
    case FZ_ERROR_ABORT: return PdfFailure(PdfFailure::Kind::Stopped, detail);
    case FZ_ERROR_SYNTAX: return PdfFailure(PdfFailure::Kind::Damaged, detail);
    default: return PdfFailure(PdfFailure::Kind::Failed, detail);
    }
}

}  // namespace quarrix::pdf::detail
