// A system-wide keyboard shortcut on an X11 display (or XWayland): a passive grab of one key
// with its modifiers on the root window, on a connection of its own watched by a thread of its
// own. The grab also covers the NumLock and CapsLock variants, since those locks change the
// modifier state a press arrives with. Holding the keys down fires once: the server's
// auto-repeat presses are recognised and dropped.
//
// The callback runs on the watching thread; an owner with a user interface hands it on to its
// main thread. The grab ends when the object goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quarrix::hotkey {

enum class Modifier : std::uint16_t {
    Shift = 1 << 0,
    Control = 1 << 2,
    Alt = 1 << 3,    // Mod1
    Super = 1 << 6,  // Mod4
};
constexpr std::uint16_t operator|(Modifier a, Modifier b) {
    return static_cast<std::uint16_t>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
constexpr std::uint16_t operator|(std::uint16_t a, Modifier b) {
    return static_cast<std::uint16_t>(a | static_cast<std::uint16_t>(b));
}

class HotKey {
public:
    // Grabs `keysym` (an X keysym: 0x20 is Space) with exactly `modifiers` on `display` (empty:
    // $DISPLAY). Gives nothing when there is no X display, the key is not on the keyboard, or
    // another program holds the same grab.
    static std::unique_ptr<HotKey> grab(std::uint32_t keysym, std::uint16_t modifiers, std::function<void()> onPressed,
                                        const std::string& display = {});
    ~HotKey();
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    struct Connection;

private:
    explicit HotKey(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> m_connection;
};

// The shortcut that pauses and resumes the running job: Ctrl+Alt+Super+Space.
inline constexpr std::uint32_t pauseKeysym = 0x20;
inline constexpr std::uint16_t pauseModifiers = Modifier::Control | Modifier::Alt | Modifier::Super;

}  // namespace quarrix::hotkey
