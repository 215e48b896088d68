#include "platform/desktop/event_sounds.h"
#include "platform/free_with.h"

#include <canberra.h>

namespace quarrix {

namespace {

using CanberraHandle = std::unique_ptr<ca_context, FreeWith<ca_context_destroy>>;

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
        if (ca_context_create(&context) == CA_SUCCESS) {
            m_context->handle.reset(context);
            ca_context_change_props(context, CA_PROP_APPLICATION_NAME, "Quarrix", CA_PROP_APPLICATION_ID,
                                    "com.velmora.Quarrix", nullptr);
        }
    }
    if (!m_context->handle) return;
    // Played asynchronously by libcanberra; any error code just means no sound.
    ca_context_play(m_context->handle.get(), 0, CA_PROP_EVENT_ID, eventName(sound), CA_PROP_EVENT_DESCRIPTION,
                    sound == EventSound::Complete ? "Job finished" : "Job finished with problems", nullptr);
}

}  // namespace quarrix
