/*
 * Turns SIGTERM and SIGINT into a callback on the event loop, and flushes pending data on request.
 * The signal handler and the notifier set up by install() share one socket pair: a byte written at
 * one end wakes the loop at the other. The pair must exist before the handlers are set, since the
 * handler writes to it.
 */
#include "platform/QuitSignals.h"

#include "platform/DataFile.h"
#include "platform/Log.h"
#include "platform/Settings.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace QuitSignals {

namespace {

int pipeEnds[2] = {-1, -1};

void onSignal(int) {
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const char byte = 1;
    // Async-signal-safe: a full pipe already holds a request to quit.
    [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

}  // namespace

void install(std::function<void()> quit) {
    if (pipeEnds[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
            logLine("QUIT no signal pipe");
            return;
        }
    }
    auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit = std::move(quit)] {
        char buffer[16];
        // Emptying the socket folds several signals into one quit; being non-blocking, read()
        // fails once nothing is left.
        while (::read(pipeEnds[0], buffer, sizeof buffer) > 0) {
        }
        logLine("QUIT on signal");
        if (quit) quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

bool flushAll() {
    // The settings hand their last snapshot to the writer, which then drains.
    const bool settings = Settings::sync();
    // flush() stands first so that it runs even when the settings failed.
    return DataFile::flush() && settings;
}

}  // namespace QuitSignals
