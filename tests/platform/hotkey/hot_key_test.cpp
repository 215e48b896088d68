// The pause shortcut on a private X server: one press fires once, holding the keys fires once,
// other modifiers and a refused grab do not fire.
#include "platform/hotkey/hot_key.h"

#include "support/shell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace quarrix::hotkey {

namespace {

// Xvfb on a display of its own for the life of the object.
class PrivateDisplay {
public:
    PrivateDisplay() {
        if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0) return;
        // Xvfb picks a free display number itself and writes it down the pipe once it listens.
        int numberPipe[2];
        if (::pipe(numberPipe) != 0) return;
        m_server = ::fork();
        if (m_server == 0) {
            ::close(numberPipe[0]);
            const std::string fd = std::to_string(numberPipe[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24",
                     nullptr);
            ::_exit(127);
        }
        ::close(numberPipe[1]);
        std::string number;
        char digit;
        while (::read(numberPipe[0], &digit, 1) == 1 && digit != '\n') number += digit;
        ::close(numberPipe[0]);
        if (!number.empty()) m_name = ":" + number;
    }
    ~PrivateDisplay() {
        if (m_server > 0) {
            ::kill(m_server, SIGTERM);
            ::waitpid(m_server, nullptr, 0);
        }
    }
    const std::string& name() const { return m_name; }
    void xdotool(const std::string& arguments) const {
        std::system(("DISPLAY=" + m_name + " xdotool " + arguments).c_str());
    }

private:
    std::string m_name;
    pid_t m_server = -1;
};

void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

}  // namespace

TEST(HotKey, FiresOncePerPressOnlyForItsModifiers) {
    const PrivateDisplay display;
    if (display.name().empty()) GTEST_SKIP() << "needs Xvfb and xdotool";
    std::atomic<int> presses{0};
    auto key = HotKey::grab(pauseKeysym, pauseModifiers, [&] { ++presses; }, display.name());
    ASSERT_TRUE(key);

    display.xdotool("key ctrl+alt+super+space");
    settle();
    EXPECT_EQ(presses.load(), 1);

    display.xdotool("key ctrl+alt+space shift+ctrl+alt+super+space");
    settle();
    EXPECT_EQ(presses.load(), 1) << "other modifiers are not the shortcut";

    // Held long enough for the server to repeat the key many times.
    display.xdotool("keydown ctrl+alt+super+space sleep 1 keyup ctrl+alt+super+space");
    settle();
    EXPECT_EQ(presses.load(), 2);

    // A second grab of the same shortcut is refused while the first holds it.
    EXPECT_FALSE(HotKey::grab(pauseKeysym, pauseModifiers, [] {}, display.name()));
    key.reset();
    display.xdotool("key ctrl+alt+super+space");
    settle();
    EXPECT_EQ(presses.load(), 2) << "no callback after the grab ended";
    EXPECT_TRUE(HotKey::grab(pauseKeysym, pauseModifiers, [] {}, display.name()));
}

TEST(HotKey, NoDisplayGivesNoHotKey) {
    EXPECT_FALSE(HotKey::grab(pauseKeysym, pauseModifiers, [] {}, ":4093"));
}

}  // namespace quarrix::hotkey
