#include "ConsoleOutput.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <iostream>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {
namespace {

// At most one pipe buffer at a time: a pipe takes such a write whole or not at all.
constexpr std::size_t kChunk = PIPE_BUF;
// Room for a burst of lines while the thread is not scheduled; the kernel may grant less.
constexpr int kPipeSize = 1 << 20;

void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

} // namespace

ConsoleOutput::ConsoleOutput() {
    struct stat info {};
    if (::fstat(STDOUT_FILENO, &info) != 0) return;
    const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    if (!S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode) && !terminal) return;

    // A pipe or a terminal opened anew is a description of our own, which may be made non-blocking without
    // touching the one shared with whoever started the program. A socket cannot be opened anew: it is sent
    // to without waiting instead. A pipe whose reader is gone cannot be opened for writing (ENXIO): what
    // is printed is then dropped, where writing it would have ended the program with SIGPIPE.
    bool gone = false;
    if (S_ISSOCK(info.st_mode)) {
        m_sinkKind = Sink::Socket;
        m_sink = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    } else {
        m_sink = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        gone = m_sink < 0 && errno == ENXIO;
    }
    if (m_sink < 0 && !gone) return;

    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        closeIfOpen(m_sink);
        return;
    }
    m_stop = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_original = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (m_stop < 0 || m_original < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        closeIfOpen(m_stop);
        closeIfOpen(m_original);
        closeIfOpen(m_sink);
        return;
    }
    (void)::fcntl(ends[1], F_SETPIPE_SZ, kPipeSize);
    (void)::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    m_read = ends[0];

    std::cout.flush();
    std::fflush(stdout);
    ::dup2(ends[1], STDOUT_FILENO); // not close-on-exec: a child process prints through it too
    ::close(ends[1]);
    // The standard library chooses its buffering when it first writes, from what descriptor 1 is then: to
    // a terminal it keeps writing line by line.
    if (terminal) std::setvbuf(stdout, nullptr, _IOLBF, 0);
    m_forwarder = std::thread([this] { forward(); });
}

ConsoleOutput::~ConsoleOutput() {
    if (!interposed()) return;
    std::cout.flush();
    std::fflush(stdout);
    // What is printed from here on goes straight to the real output; the thread passes on what the pipe
    // still holds and ends. It does not wait for the pipe's end: a child process may still hold it.
    ::dup2(m_original, STDOUT_FILENO);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
    m_forwarder.join();
    closeIfOpen(m_original);
    closeIfOpen(m_read);
    closeIfOpen(m_stop);
    closeIfOpen(m_sink);
}

void ConsoleOutput::forward() {
    // A pipe whose reader closed answers a write with EPIPE; the signal that comes with it stays with this
    // thread, blocked, instead of ending the program.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    bool gone = m_sink < 0;
    char buffer[kChunk];
    pollfd watched[2] = {{m_read, POLLIN, 0}, {m_stop, POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        const bool stopping = (watched[1].revents & POLLIN) != 0;
        for (;;) {
            const ssize_t got = ::read(m_read, buffer, sizeof buffer);
            if (got > 0) {
                if (gone)
                    m_dropped += static_cast<std::uint64_t>(got);
                else
                    gone = !passOn(buffer, static_cast<std::size_t>(got));
                continue;
            }
            if (got < 0 && errno == EINTR) continue;
            if (got == 0 || errno != EAGAIN) return; // no writer is left, or the pipe failed
            break;
        }
        if (stopping) return;
    }
}

bool ConsoleOutput::passOn(const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = m_sinkKind == Sink::Socket
                                ? ::send(m_sink, data + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL)
                                : ::write(m_sink, data + done, size - done);
        if (put > 0) {
            done += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        m_dropped += size - done;
        // Full for now: this part is dropped and the next is tried. Anything else: the output is gone.
        return put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
    return true;
}

} // namespace shell
