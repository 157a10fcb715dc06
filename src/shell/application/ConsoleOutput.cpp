#include "ConsoleOutput.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shell {
namespace {

// What one read from the program's pipe, or one write of a piece of a long line to the real output, moves
// at most.
constexpr std::size_t kChunk = std::size_t(64) << 10;
// A pipe takes a write of up to this many bytes whole or not at all, even when it is full.
constexpr std::size_t kWholeBytes = PIPE_BUF;
// Room for a burst of lines while the thread is not scheduled; the kernel may grant less.
constexpr int kPipeSize = 1 << 20;
// How far past kHeldBytes a line already begun may still grow to be passed on whole; a longer one is cut.
constexpr std::size_t kLineSlack = std::size_t(64) << 10;
// Held bytes already passed on are let go once this many have gathered before the rest.
constexpr std::size_t kCompactBytes = std::size_t(1) << 20;
// How long the end waits for the standard error to take the count of what was dropped.
constexpr int kTellMs = 100;

// The object whose end std::exit runs, and the lock that makes that end and the destructor's one.
std::mutex g_endMutex;
ConsoleOutput* g_active = nullptr;
pid_t g_activeProcess = 0;
std::once_flag g_atExitRegistered;

void closeIfOpen(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool isClosed(int fd) { return ::fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// A descriptor that writes to the standard stream `fd` (a pipe, a terminal or, when `socket`, a socket)
// without ever waiting. A pipe or a terminal opened anew is a description of our own, which may be made
// non-blocking without touching the one shared with whoever started the program. A socket cannot be opened
// anew: it is sent to without waiting instead (putWithoutWaiting). -1 when it cannot be had; errno ENXIO
// for a pipe whose reader is gone, which cannot be opened for writing.
int openWithoutWaiting(int fd, bool socket) {
    if (socket) return ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// One write to a descriptor of openWithoutWaiting's; what it took, or -1 with errno (EAGAIN when full).
ssize_t putWithoutWaiting(int fd, bool socket, const char* data, std::size_t size) {
    return socket ? ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(fd, data, size);
}

// Tells on the standard error how many bytes of the standard output were dropped. The standard error may be
// the same full pipe (2>&1), or another whose reader stopped: the end waits for it no longer than kTellMs,
// and the line goes in one write, which a pipe takes whole or not at all as it is shorter than PIPE_BUF.
void tellDropped(std::uint64_t bytes) {
    const std::string line =
        std::string(program_invocation_short_name) + ": " + std::to_string(bytes) +
        (bytes == 1 ? " byte of the standard output was" : " bytes of the standard output were") +
        " dropped: its reader did not take them.\n";
    struct stat info {};
    if (::fstat(STDERR_FILENO, &info) != 0) return;
    // As for the standard output; a file is written as it is: opened anew, it would be written from its
    // start.
    const bool socket = S_ISSOCK(info.st_mode);
    const bool own = socket || S_ISFIFO(info.st_mode) || ::isatty(STDERR_FILENO) != 0;
    const int fd = own ? openWithoutWaiting(STDERR_FILENO, socket) : STDERR_FILENO;
    if (fd < 0) return; // a pipe whose reader is gone: nobody to tell
    pollfd ready{fd, POLLOUT, 0};
    if (::poll(&ready, 1, kTellMs) == 1 && (ready.revents & POLLOUT) != 0) {
        // A reader that left meanwhile answers with SIGPIPE, which must not end the program at its end.
        sigset_t pipeSignal, before, pending;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
        sigpending(&pending);
        const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
        [[maybe_unused]] const ssize_t written = putWithoutWaiting(fd, socket, line.data(), line.size());
        const timespec now{};
        if (!wasPending) (void)::sigtimedwait(&pipeSignal, nullptr, &now);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    if (own) ::close(fd);
}

} // namespace

void openClosedStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (!isClosed(fd)) continue;
        // The lowest free descriptor, which is `fd` itself as those below it are open.
        const int opened = ::open("/dev/null", (fd == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_NOCTTY);
        if (opened < 0 || opened == fd) continue;
        ::dup2(opened, fd);
        ::close(opened);
    }
}

ConsoleOutput::ConsoleOutput() {
    struct stat info {};
    if (::fstat(STDOUT_FILENO, &info) != 0) return;
    const bool terminal = ::isatty(STDOUT_FILENO) != 0;
    if (!S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode) && !terminal) return;

    // For a pipe whose reader is gone, what is printed is dropped, where writing it would have ended the
    // program with SIGPIPE.
    if (S_ISSOCK(info.st_mode)) m_sinkKind = Sink::Socket;
    m_sink = openWithoutWaiting(STDOUT_FILENO, m_sinkKind == Sink::Socket);
    m_gone = m_sink < 0 && errno == ENXIO;
    if (m_sink < 0 && !m_gone) return;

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

    // std::exit ends neither main's objects nor this thread: what was printed would stay in the pipe.
    const std::lock_guard lock(g_endMutex);
    g_active = this;
    g_activeProcess = ::getpid();
    std::call_once(g_atExitRegistered, [] { std::atexit(endAtExit); });
}

ConsoleOutput::~ConsoleOutput() { end(); }

void ConsoleOutput::end() {
    const std::lock_guard lock(g_endMutex);
    finish();
    if (g_active == this) g_active = nullptr;
}

void ConsoleOutput::endAtExit() {
    const std::lock_guard lock(g_endMutex);
    // A child process that exits without exec has no forwarder to end: it is the parent's.
    if (g_active && g_activeProcess == ::getpid()) g_active->finish();
    g_active = nullptr;
}

void ConsoleOutput::finish() {
    if (!interposed()) return;
    std::cout.flush();
    std::fflush(stdout);
    // What is printed from here on goes straight to the real output; the thread passes on what the pipe
    // still holds and ends. It does not wait for the pipe's end: a child process may still hold it.
    ::dup2(m_original, STDOUT_FILENO);
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stop, &one, sizeof one);
    m_forwarder.join();
    // Whoever reads the standard output would not know otherwise that lines are missing.
    if (const std::uint64_t dropped = m_dropped.load(); dropped > 0) tellDropped(dropped);
    // A reader that stopped or is gone would hold a late print up, or end the program with SIGPIPE.
    if (m_gone || m_stalled) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
    }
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

    using Clock = std::chrono::steady_clock;
    bool stopping = false, writers = true;
    Clock::time_point lastTaken;
    for (;;) {
        // Held bytes wait for the output to take more; at the end they wait no longer than kStallMs. A line
        // that is still coming waits for the program instead.
        const bool waiting = !m_gone && writable(stopping) > 0;
        pollfd watched[3] = {{writers ? m_read : -1, POLLIN, 0},
                             {stopping ? -1 : m_stop, POLLIN, 0},
                             {waiting ? m_sink : -1, POLLOUT, 0}};
        int timeout = -1;
        if (stopping) {
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastTaken);
            timeout = std::max(0, kStallMs - int(waited.count()));
        }
        if (::poll(watched, 3, timeout) < 0 && errno != EINTR) return;
        if (!stopping && (watched[1].revents & POLLIN) != 0) {
            stopping = true;
            lastTaken = Clock::now();
        }
        if (writers) writers = readPipe();
        if (held() > 0 && !m_gone) {
            // Once the end is asked, the pipe was read to its end above: a last line that does not end yet
            // is the program's last words.
            const Put put = putHeld(stopping);
            if (put == Put::Progress) lastTaken = Clock::now();
            m_gone = put == Put::Gone;
        }
        if (m_gone) {
            drop(held());
            m_held.clear();
            m_heldFrom = 0;
        }
        if (!stopping) continue;
        // The pipe was read to its end above: all that was printed before the end has been taken.
        if (held() == 0) return;
        if (Clock::now() - lastTaken >= std::chrono::milliseconds(kStallMs)) {
            m_stalled = true;
            drop(held());
            return;
        }
    }
}

bool ConsoleOutput::readPipe() {
    char buffer[kChunk];
    for (;;) {
        const ssize_t got = ::read(m_read, buffer, sizeof buffer);
        if (got > 0) {
            hold(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return got < 0 && errno == EAGAIN; // 0: no writer is left; any other error: the pipe failed
    }
}

void ConsoleOutput::hold(const char* data, std::size_t size) {
    if (m_gone) {
        drop(size);
        return;
    }
    // What fits is held as it comes.
    if (!m_cutting && held() + size <= kHeldBytes) {
        m_held.append(data, size);
        m_lineOpen = data[size - 1] != '\n';
        return;
    }
    // Otherwise a line at a time: a line is held whole or dropped whole, so that the reader never gets half
    // of one joined to another. A line already begun is finished if it can be; a longer one is cut, ending
    // in a newline of its own.
    while (size > 0) {
        const auto* newline = static_cast<const char*>(std::memchr(data, '\n', size));
        const std::size_t part = newline ? std::size_t(newline - data) + 1 : size;
        const bool ends = newline != nullptr;
        const std::size_t room = m_lineOpen ? kHeldBytes + kLineSlack : kHeldBytes;
        if (m_cutting) {
            drop(part);
            m_cutting = !ends;
        } else if (held() + part <= room) {
            m_held.append(data, part);
            m_lineOpen = !ends;
        } else {
            if (m_lineOpen) m_held.push_back('\n');
            m_lineOpen = false;
            drop(part);
            m_cutting = !ends;
        }
        data += part;
        size -= part;
    }
}

std::size_t ConsoleOutput::writable(bool ending) const {
    const char* data = m_held.data() + m_heldFrom;
    const std::size_t size = held();
    if (ending && size <= kWholeBytes) return size;
    // Whole lines, no more than a pipe takes whole: the reader gets each of them whole, or none of it when
    // the end gives up. What a socket or a terminal took in part is followed by the rest of its lines.
    if (const auto* newline = static_cast<const char*>(::memrchr(data, '\n', std::min(size, kWholeBytes))))
        return std::size_t(newline - data) + 1;
    if (size <= kWholeBytes) return 0;
    // A line too long to be taken whole is passed on in pieces without waiting for its end.
    const std::size_t piece = std::min(size, kChunk);
    const auto* newline =
        static_cast<const char*>(std::memchr(data + kWholeBytes, '\n', piece - kWholeBytes));
    return newline ? std::size_t(newline - data) + 1 : piece;
}

ConsoleOutput::Put ConsoleOutput::putHeld(bool ending) {
    bool progress = false;
    while (const std::size_t size = writable(ending)) {
        const char* data = m_held.data() + m_heldFrom;
        const ssize_t put = putWithoutWaiting(m_sink, m_sinkKind == Sink::Socket, data, size);
        if (put > 0) {
            progress = true;
            m_heldFrom += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return Put::Gone;
    }
    if (m_heldFrom == m_held.size()) {
        m_held.clear();
        m_heldFrom = 0;
    } else if (m_heldFrom >= kCompactBytes) {
        m_held.erase(0, m_heldFrom);
        m_heldFrom = 0;
    }
    return progress ? Put::Progress : Put::Full;
}

} // namespace shell
