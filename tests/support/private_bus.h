// A session bus of the test's own, started before Qt first connects to one, and stopped with the
// test. Tests that talk D-Bus never reach the desktop's real services.
#pragma once

#include "support/shell.h"

#include <csignal>
#include <cstdlib>
#include <string>

namespace quarrix::testing {

class PrivateBus {
public:
    PrivateBus() {
        const std::string output = commandOutput("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null");
        const auto newline = output.find('\n');
        if (newline == std::string::npos) return;
        m_address = output.substr(0, newline);
        m_pid = std::atoi(output.c_str() + newline + 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
    }
    ~PrivateBus() {
        if (m_pid > 0) ::kill(m_pid, SIGTERM);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !m_address.empty() && m_pid > 0; }

private:
    std::string m_address;
    int m_pid = 0;
};

}  // namespace quarrix::testing
