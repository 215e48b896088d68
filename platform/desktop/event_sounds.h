// Event sounds from the freedesktop sound theme through libcanberra: "complete" when a job
// ended well, "dialog-warning" when it had problems. The context is made on first use; a sound
// that cannot be played (no theme file, no sound server) is skipped without a word.
#pragma once

#include "platform/desktop/desktop_services.h"

#include <memory>

namespace quarrix {

class EventSounds : public SoundPlayer {
public:
    EventSounds();
    ~EventSounds() override;
    void play(EventSound sound) override;

    // The sound theme's event name for a sound.
    static const char* eventName(EventSound sound);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

}  // namespace quarrix
