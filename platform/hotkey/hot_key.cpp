/*
 * Registers one key with its modifiers at the X server and calls back when it is pressed. grab()
 * does the setup on the caller's thread: connect, find the keycodes, ask for the grabs, then start
 * a thread on the finished state. That thread runs watch(), which sleeps until the server or the
 * wakeUp descriptor has something, and uses isHeld to drop auto-repeat. The destructor signals
 * wakeUp, joins the thread, and only then lets the connection close.
 */
#include "platform/hotkey/hot_key.h"
#include "platform/free_with.h"

#include <xcb/xcb.h>
// xkb.h names a member "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace quarrix::hotkey {

namespace {

using ConnectionHandle = std::unique_ptr<xcb_connection_t, FreeWith<xcb_disconnect>>;
using Reply = std::unique_ptr<void, FreeWith<std::free>>;

// Lock modifiers that must not change whether the shortcut matches.
constexpr std::uint16_t capsLock = XCB_MOD_MASK_LOCK;
constexpr std::uint16_t numLock = XCB_MOD_MASK_2;
constexpr std::uint16_t lockVariants[] = {0, capsLock, numLock, capsLock | numLock};

// The keycodes that produce `keysym` in the server's current keyboard mapping.
std::vector<xcb_keycode_t> keycodesFor(xcb_connection_t* connection, std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_keycode_t first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* raw = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, first, static_cast<std::uint8_t>(count)), nullptr);
    const Reply owner(raw);
    std::vector<xcb_keycode_t> keycodes;
    if (!raw) return keycodes;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(raw);
    const int perKeycode = raw->keysyms_per_keycode;
    // The reply has one row of perKeycode symbols for each keycode, counted from min_keycode: with
    // a minimum of 8, row 57 is keycode 65. The break keeps a key that has the symbol in several
    // columns from being listed, and grabbed, twice.
    for (int index = 0; index < count; ++index) {
        for (int column = 0; column < perKeycode; ++column) {
            if (keysyms[index * perKeycode + column] == keysym) {
                keycodes.push_back(static_cast<xcb_keycode_t>(first + index));
                break;
            }
        }
    }
    return keycodes;
}

// Asks the server to send no release between the repeated presses of a held key, so a held
// shortcut is one press followed by repeats we drop. False when the server lacks XKB.
bool makeAutoRepeatDetectable(xcb_connection_t* connection) {
    const Reply use(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (!use || !static_cast<xcb_xkb_use_extension_reply_t*>(use.get())->supported) return false;
    const Reply flags(xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
        nullptr));
    // The reply holds the flags now in force, so the bit itself is tested.
    return flags && (static_cast<xcb_xkb_per_client_flags_reply_t*>(flags.get())->value &
                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT);
}

}  // namespace

// What the watching thread works on. grab() fills in everything watch() reads before the thread
// starts, and nothing writes to those fields afterwards, so there is no lock.
struct HotKey::Connection {
    ConnectionHandle connection;
    xcb_window_t root = 0;
    std::vector<xcb_keycode_t> keycodes;
    std::uint16_t modifiers = 0;
    std::function<void()> onPressed;
    bool isAutoRepeatDetectable = false;
    // An eventfd that ends watch(); closed by ~HotKey, not by this struct.
    int wakeUp = -1;
    std::thread watcher;

    void watch();
    bool isOurs(xcb_keycode_t keycode, std::uint16_t state) const {
        // Ctrl+Alt+Super is 0x4c and arrives as 0x5c with NumLock on; dropping the lock bits gives
        // 0x4c again. The rest must be equal, so an extra Shift is no match, and `modifiers`
        // itself must hold no lock bits or nothing would match.
        const auto stateWithoutLocks = static_cast<std::uint16_t>(state & ~(capsLock | numLock));
        if (stateWithoutLocks != modifiers) return false;
        for (xcb_keycode_t ours : keycodes)
            if (ours == keycode) return true;
        return false;
    }
};

void HotKey::Connection::watch() {
    const int fd = xcb_get_file_descriptor(connection.get());
    bool isHeld = false;
    for (;;) {
        pollfd watched[2] = {{fd, POLLIN, 0}, {wakeUp, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) continue;
        if (watched[1].revents) return;
        // A closed connection keeps its descriptor readable, so without this test the loop would
        // spin.
        if (xcb_connection_has_error(connection.get())) return;
        // One read can queue several events, and poll() knows nothing of those already queued:
        // take them all before sleeping again.
        while (xcb_generic_event_t* raw = xcb_poll_for_event(connection.get())) {
            const Reply event(raw);
            const std::uint8_t type = raw->response_type & 0x7f;
            if (type == XCB_KEY_PRESS) {
                const auto* press = reinterpret_cast<xcb_key_press_event_t*>(raw);
                if (!isOurs(press->detail, press->state) || isHeld) continue;
                isHeld = true;
                // The callback must not destroy the HotKey, whose destructor joins this very
                // thread. An exception escaping it would end the program.
                onPressed();
            } else if (type == XCB_KEY_RELEASE) {
                const auto* release = reinterpret_cast<xcb_key_release_event_t*>(raw);
                if (isAutoRepeatDetectable) {
                    // In this mode a held key sends presses only, so a release is real and arms
                    // the shortcut again.
                    isHeld = false;
                    continue;
                }
                // Without XKB, auto-repeat sends a release and a press with the same time stamp: while the
                // keys stay down, that pair is no new press.
                xcb_generic_event_t* next = xcb_poll_for_queued_event(connection.get());
                if (next) {
                    const Reply nextOwner(next);
                    const auto* press = reinterpret_cast<xcb_key_press_event_t*>(next);
                    // A key held since 5000 ms that repeats at 5500 sends a release and a press
                    // both stamped 5500: skipped, with isHeld left set.
                    if ((next->response_type & 0x7f) == XCB_KEY_PRESS && press->time == release->time &&
                        press->detail == release->detail)
                        continue;
                    // A press with another time stamp is a new one. It has already left the queue,
                    // so the outer loop won't see it and it must be reported here.
                    if ((next->response_type & 0x7f) == XCB_KEY_PRESS && isOurs(press->detail, press->state)) {
                        onPressed();
                        continue;
                    }
                }
                isHeld = false;
            }
        }
    }
}

std::unique_ptr<HotKey> HotKey::grab(std::uint32_t keysym, std::uint16_t modifiers, std::function<void()> onPressed,
                                     const std::string& display) {
    int screenNumber = 0;
    ConnectionHandle connection(xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber));
    if (!connection || xcb_connection_has_error(connection.get())) return nullptr;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int index = 0; index < screenNumber && screens.rem; ++index) xcb_screen_next(&screens);
    if (!screens.rem) return nullptr;

    auto state = std::make_unique<Connection>();
    state->root = screens.data->root;
    state->keycodes = keycodesFor(connection.get(), keysym);
    state->modifiers = modifiers;
    state->onPressed = std::move(onPressed);
    if (state->keycodes.empty()) return nullptr;
    state->isAutoRepeatDetectable = makeAutoRepeatDetectable(connection.get());

    // Two keycodes make eight requests, all sent before the first answer is awaited. The checked
    // form keeps refusals out of the event queue, for xcb_request_check to return below.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t keycode : state->keycodes)
        for (std::uint16_t locks : lockVariants)
            cookies.push_back(xcb_grab_key_checked(connection.get(), 1, state->root,
                                                   static_cast<std::uint16_t>(modifiers | locks), keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool isRefused = false;
    for (const auto& cookie : cookies) {
        if (xcb_generic_error_t* error = xcb_request_check(connection.get(), cookie)) {
            std::free(error);
            isRefused = true;
        }
    }
    if (isRefused) return nullptr;  // another program has the shortcut: the disconnect drops our part

    state->wakeUp = ::eventfd(0, EFD_CLOEXEC);
    if (state->wakeUp < 0) return nullptr;
    // Moved in before the thread starts, since watch() reads it. Until here the local handle owns
    // the connection, so each early return disconnects.
    state->connection = std::move(connection);
    // Moving the unique_ptr into the HotKey doesn't move the object, so this pointer stays valid
    // until the destructor has joined the thread.
    Connection* watched = state.get();
    state->watcher = std::thread([watched] { watched->watch(); });
    return std::unique_ptr<HotKey>(new HotKey(std::move(state)));
}

HotKey::HotKey(std::unique_ptr<Connection> connection) : m_connection(std::move(connection)) {}

HotKey::~HotKey() {
    const std::uint64_t one = 1;
    // watch() never reads the counter, so it stays above zero and the signal isn't lost if the
    // thread is not in poll() yet. The join then waits for a running callback to return.
    [[maybe_unused]] auto written = ::write(m_connection->wakeUp, &one, sizeof one);
    m_connection->watcher.join();
    ::close(m_connection->wakeUp);
    // Closing the connection releases its grabs.
}

}  // namespace quarrix::hotkey
