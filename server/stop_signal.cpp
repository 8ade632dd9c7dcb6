#include "server/stop_signal.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kovrat::server {

namespace {

// The pipe's two ends: the handler writes to [0], the event loop reads [1]. One process, one pair.
int pipe_ends[2] = {-1, -1};

void on_signal(int number) {
    const int saved = errno;
    const char byte = char(number);
    // A full pipe already holds a request: the byte may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(pipe_ends[0], &byte, 1);
    errno = saved;
}

}  // namespace

StopSignal::StopSignal(QObject *parent) : QObject(parent) {
    if (pipe_ends[0] >= 0) return;  // another watcher holds the handlers
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipe_ends) != 0) {
        pipe_ends[0] = pipe_ends[1] = -1;
        return;
    }
    ::fcntl(pipe_ends[0], F_SETFL, ::fcntl(pipe_ends[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(pipe_ends[1], F_SETFL, ::fcntl(pipe_ends[1], F_GETFL) | O_NONBLOCK);
    notifier = new QSocketNotifier(pipe_ends[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &StopSignal::_read);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

StopSignal::~StopSignal() {
    if (!notifier) return;
    // Back to the default: a signal from here ends the process as it would have without a watcher.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    delete notifier;
    notifier = nullptr;
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    pipe_ends[0] = pipe_ends[1] = -1;
}

void StopSignal::_read() {
    char bytes[16];
    ssize_t got = 0;
    int number = 0;
    while ((got = ::read(pipe_ends[1], bytes, sizeof bytes)) > 0) number = bytes[got - 1];
    if (number != 0) emit requested(number);
}

}  // namespace kovrat::server
