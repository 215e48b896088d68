/*
 * Turns termination signals into a Qt signal by way of a pipe. The handler writes one byte to the
 * end held in writeEnd; a notifier on the other end wakes the event loop, which emits
 * terminationRequested. Until that loop runs, the byte waits in the pipe.
 */
#include "app/termination_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quarrix {

namespace {

constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};
std::atomic<int> writeEnd{-1};

// Only async-signal-safe work here: one byte down the pipe; the event loop does the rest.
extern "C" void forwardTermination(int) {
    // write can change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const char byte = 1;
    const int fd = writeEnd.load();
    if (fd >= 0) [[maybe_unused]] auto written = ::write(fd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // Non-blocking, so a full pipe cannot hang the handler and the draining read ends once the
    // pipe is empty.
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    writeEnd.store(m_pipe[1]);
    struct sigaction action {};
    action.sa_handler = forwardTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : handledSignals) ::sigaction(number, &action, nullptr);
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Empties the pipe first, so three signals already waiting give one emission.
        while (::read(m_pipe[0], buffer, sizeof buffer) > 0) {
        }
        emit terminationRequested();
    });
}

TerminationSignals::~TerminationSignals() {
    if (m_pipe[0] < 0) return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // Default handling returns before the pipe closes, so later signals no longer reach the
    // handler.
    for (int number : handledSignals) ::sigaction(number, &action, nullptr);
    writeEnd.store(-1);
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

}  // namespace quarrix
