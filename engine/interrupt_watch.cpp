#include "engine/interrupt_watch.h"

#include "convert/job/staging.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quarrix {

namespace {

constexpr int watchedSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Written by the destructor to end the watching thread; no signal has this number.
constexpr unsigned char stopWatching = 0;

// The handler may only do async-signal-safe work: it passes the signal's number down a pipe to
// the watching thread, which does the rest.
std::atomic<int> signalPipe{-1};

extern "C" void forwardSignal(int number) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    const int fd = signalPipe.load();
    if (fd >= 0) [[maybe_unused]] auto written = ::write(fd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

InterruptWatch::InterruptWatch(JobControl& control) : m_control(control) {
    if (::pipe2(m_pipe, O_CLOEXEC) != 0) return;  // no pipe: the signals keep their default effect
    signalPipe.store(m_pipe[1]);
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : watchedSignals) ::sigaction(number, &action, nullptr);
    m_watcher = std::thread([this] { watch(); });
}

InterruptWatch::~InterruptWatch() {
    if (!m_watcher.joinable()) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int number : watchedSignals) ::sigaction(number, &action, nullptr);
    signalPipe.store(-1);
    [[maybe_unused]] auto written = ::write(m_pipe[1], &stopWatching, 1);
    m_watcher.join();
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void InterruptWatch::watch() {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t count = ::read(m_pipe[0], &byte, 1);
        if (count < 0 && errno == EINTR) continue;
        if (count != 1 || byte == stopWatching) return;
        if (m_signal.load() == 0) {
            m_signal.store(byte);
            m_control.cancel();
            continue;
        }
        // Asked twice: leave now, but leave no hidden staging folders beside the user's files.
        Staging::removeAllFolders();
        std::_Exit(128 + m_signal.load());
    }
}

}  // namespace quarrix
