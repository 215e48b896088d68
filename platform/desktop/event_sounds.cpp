#include "platform/desktop/event_sounds.h"

#include <canberra.h>
#include <dlfcn.h>

#include <optional>

namespace quarrix {

namespace {

// libcanberra is bound by name on the first sound rather than linked: it brings the Vorbis
// decoders and a sound-theme cache with it, which the desktop's start has no use for. Without
// the library there is simply no sound.
struct Canberra {
    int (*create)(ca_context**);
    int (*destroy)(ca_context*);
    int (*changeProps)(ca_context*, ...);
    int (*play)(ca_context*, uint32_t, ...);
};

const Canberra* canberra() {
    static const std::optional<Canberra> bound = []() -> std::optional<Canberra> {
        void* library = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) return std::nullopt;
        Canberra found{reinterpret_cast<int (*)(ca_context**)>(dlsym(library, "ca_context_create")),
                       reinterpret_cast<int (*)(ca_context*)>(dlsym(library, "ca_context_destroy")),
                       reinterpret_cast<int (*)(ca_context*, ...)>(dlsym(library, "ca_context_change_props")),
                       reinterpret_cast<int (*)(ca_context*, uint32_t, ...)>(dlsym(library, "ca_context_play"))};
        if (!found.create || !found.destroy || !found.changeProps || !found.play) return std::nullopt;
        return found;
    }();
    return bound ? &*bound : nullptr;
}

struct DestroyContext {
    void operator()(ca_context* context) const { canberra()->destroy(context); }
};
using CanberraHandle = std::unique_ptr<ca_context, DestroyContext>;

}  // namespace

struct EventSounds::Context {
    CanberraHandle handle;
    bool triedToOpen = false;
};

EventSounds::EventSounds() : m_context(std::make_unique<Context>()) {}
EventSounds::~EventSounds() = default;

const char* EventSounds::eventName(EventSound sound) {
    switch (sound) {
    case EventSound::Complete: return "complete";
    case EventSound::Warning: return "dialog-warning";
    }
    return "complete";
}

void EventSounds::play(EventSound sound) {
    if (!m_context->triedToOpen) {
        // One attempt per run: a machine without sound stays without sound.
        m_context->triedToOpen = true;
        ca_context* context = nullptr;
        if (canberra() && canberra()->create(&context) == CA_SUCCESS) {
            m_context->handle.reset(context);
            canberra()->changeProps(context, CA_PROP_APPLICATION_NAME, "Quarrix", CA_PROP_APPLICATION_ID,
                                    "com.velmora.Quarrix", nullptr);
        }
    }
    if (!m_context->handle) return;
    // Played asynchronously by libcanberra; any error code just means no sound.
    canberra()->play(m_context->handle.get(), 0, CA_PROP_EVENT_ID, eventName(sound), CA_PROP_EVENT_DESCRIPTION,
                    sound == EventSound::Complete ? "Job finished" : "Job finished with problems", nullptr);
}

}  // namespace quarrix
