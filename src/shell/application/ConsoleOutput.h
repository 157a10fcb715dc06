// The standard output that never holds the program up. The engines, the paint document and the brushes
// print their diagnostics there from every thread, the cut-out worker among them. When the standard output
// is a pipe, a socket or a terminal, a reader that stops reading (a launcher that never reads what it
// captures, a terminal on hold) would stop each of those threads in its print once the buffer between them
// is full: the worker would then stay busy without end and a save be refused until the program is quit.
//
// So while the object lives, file descriptor 1 is a pipe of the program's own, which a thread reads at once
// and passes on to the real standard output without ever waiting for it: what the reader does not take in
// time is dropped. A regular file or a device that is no terminal (/dev/null) cannot hold a writer up and
// is left as it is. The destructor puts the real standard output back on descriptor 1, and the thread
// passes on what is still in the pipe and ends.
//
// The standard error is left alone: the toolkit's warnings and the last words of a program that aborts (a
// failed assertion, a sanitizer's report) must reach it whole and at once.
//
// Ownership: one object, made first thing in main and destroyed last. Thread: the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace shell {

class ConsoleOutput {
public:
    ConsoleOutput();
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    // Whether descriptor 1 is the program's own pipe (false for a file, /dev/null, or when it could not be
    // made, the standard output then being written directly as before).
    bool interposed() const { return m_forwarder.joinable(); }
    // Bytes dropped so far because the real standard output did not take them in time.
    std::uint64_t droppedBytes() const { return m_dropped.load(); }

private:
    enum class Sink { Pipe, Socket };
    void forward();
    // Writes what the real output takes now; false once it is gone (its reader closed it).
    bool passOn(const char* data, std::size_t size);

    int m_original = -1; // the real standard output, kept to be put back
    int m_sink = -1;     // where the thread writes: a non-blocking descriptor of the same output
    Sink m_sinkKind = Sink::Pipe;
    int m_read = -1; // the read end of the program's pipe
    int m_stop = -1; // an eventfd: the destructor's word to pass on what is left and end
    std::atomic<std::uint64_t> m_dropped{0};
    std::thread m_forwarder;
};

} // namespace shell
