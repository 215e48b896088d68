// A private X server (Xvfb) on a display of its own for the life of the object, and xdotool to
// press keys on it. name() is empty when Xvfb or xdotool is missing: skip the test then.
#pragma once

#include <csignal>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace quarrix::testing {

class PrivateDisplay {
public:
    // `screen` is Xvfb's WxHxDepth; small unless a test needs room for a whole window.
    explicit PrivateDisplay(const char* screen = "320x240x24") {
        if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null") != 0) return;
        // Xvfb picks a free display number itself and writes it down the pipe once it listens.
        int numberPipe[2];
        if (::pipe(numberPipe) != 0) return;
        m_server = ::fork();
        if (m_server == 0) {
            ::close(numberPipe[0]);
            const std::string fd = std::to_string(numberPipe[1]);
            // No key repeats unless held for a minute: on a busy machine xdotool's release can come
            // late enough for a press to repeat, and a repeated Ctrl+Return is a second job.
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-ardelay", "60000", "-screen",
                     "0", screen, nullptr);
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

}  // namespace quarrix::testing
