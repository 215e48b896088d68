// The pause shortcut on a private X server: one press fires once, holding the keys fires once,
// other modifiers and a refused grab do not fire.
#include "platform/hotkey/hot_key.h"

#include "support/private_display.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quarrix::hotkey {

namespace {

using quarrix::testing::PrivateDisplay;

// A press reaches the watching thread whenever the X server and the scheduler get to it: wait for
// the count expected (generously), then a moment more in which a press that should not come would.
void waitFor(const std::atomic<int>& presses, int expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (presses.load() < expected && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

}  // namespace

TEST(HotKey, FiresOncePerPressOnlyForItsModifiers) {
    const PrivateDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    std::atomic<int> presses{0};
    auto key = HotKey::grab(pauseKeysym, pauseModifiers, [&] { ++presses; }, display.name());
    ASSERT_TRUE(key);

    display.xdotool("key ctrl+alt+super+space");
    waitFor(presses, 1);
    EXPECT_EQ(presses.load(), 1);

    // The server delivers in order: by the time the real shortcut after them has fired, presses
    // with other modifiers would have fired before it.
    display.xdotool("key ctrl+alt+space shift+ctrl+alt+super+space ctrl+alt+super+space");
    waitFor(presses, 2);
    EXPECT_EQ(presses.load(), 2) << "other modifiers are not the shortcut";

    // Held long enough for the server to repeat the key many times.
    display.xdotool("keydown ctrl+alt+super+space sleep 1 keyup ctrl+alt+super+space");
    waitFor(presses, 3);
    EXPECT_EQ(presses.load(), 3);

    // A second grab of the same shortcut is refused while the first holds it.
    EXPECT_FALSE(HotKey::grab(pauseKeysym, pauseModifiers, [] {}, display.name()));
    key.reset();
    display.xdotool("key ctrl+alt+super+space");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(presses.load(), 3) << "no callback after the grab ended";
    EXPECT_TRUE(HotKey::grab(pauseKeysym, pauseModifiers, [] {}, display.name()));
}

TEST(HotKey, NoDisplayGivesNoHotKey) {
    EXPECT_FALSE(HotKey::grab(pauseKeysym, pauseModifiers, [] {}, ":4093"));
}

}  // namespace quarrix::hotkey
