// The standard output that never holds the program up. The engines, the paint document and the brushes
// print their diagnostics there from every thread, the cut-out worker among them. When the standard output
// is a pipe, a socket or a terminal, a reader that stops reading (a launcher that never reads what it
// captures, a terminal on hold) would stop each of those threads in its print once the buffer between them
// is full: the worker would then stay busy without end and a save be refused until the program is quit.
//
// So while the object lives, file descriptor 1 is a pipe of the program's own, which a thread reads at once
// and passes on to the real standard output without ever waiting for it. What the real output cannot take
// yet is held, up to kHeldBytes, and passed on as the output takes it: a reader that reads, however slowly,
// gets every line in order. Lines go in writes that a pipe takes whole or not at all, so that its reader
// never gets a line of up to PIPE_BUF (4 KiB) cut in two, not even one that stops reading for good: a line
// still coming waits for its end, and only a longer one is passed on in pieces (a socket or a terminal may
// take a part of a write, and gets the rest next). Only what comes while that much is held (the reader has
// stopped reading) is dropped, whole lines where it can, and counted for the end to tell. A regular file or
// a device that is no terminal (/dev/null) cannot hold a writer up and is left as it is.
//
// At the end, by the destructor or by std::exit from any thread, what was printed is passed on for as long
// as the output takes it (until it has taken nothing for kStallMs), a last line without its newline as it
// stands, and what is still held then is dropped. The real standard output is put back on descriptor 1
// (or /dev/null, when its reader stopped or is gone, so that a print at exit cannot hold the exit up or
// end it with SIGPIPE), and the thread ends.
//
// The standard error is not interposed: the toolkit's warnings and the last words of a program that
// aborts (a failed assertion, a sanitizer's report) must reach it whole and at once. When anything was
// dropped, the end says there how many bytes, waiting a moment at most for it to take the line: it may be
// the same full pipe.
//
// Ownership: one object, made first thing in main and destroyed last. Thread: the main thread; the end at
// std::exit runs on the thread that exits.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace shell {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (a launcher or script that closed a
// standard stream), so that the next file the program opens (the X connection) does not become its
// standard output, input or error. First thing in main, before anything opens a file.
void openClosedStandardStreams();

class ConsoleOutput {
public:
    // What is held for a reader that is behind.
    static constexpr std::size_t kHeldBytes = std::size_t(4) << 20;
    // How long the end waits for an output that takes nothing.
    static constexpr int kStallMs = 2000;

    ConsoleOutput();
    ~ConsoleOutput();
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    // Whether descriptor 1 is the program's own pipe (false for a file, /dev/null, or when it could not be
    // made, the standard output then being written directly as before).
    bool interposed() const { return m_forwarder.joinable(); }
    // Bytes dropped so far because the real standard output did not take them; the end tells the final
    // count on the standard error unless it is 0.
    std::uint64_t droppedBytes() const { return m_dropped.load(); }
    // The end, before the destructor's: what was printed is passed on, the real standard output is put
    // back and the thread ends. Idempotent; droppedBytes() then holds the final count.
    void end();

private:
    enum class Sink { Pipe, Socket };
    enum class Put { Progress, Full, Gone };

    static void endAtExit();
    // end() under the lock that makes the ends of the destructor, end() and std::exit one.
    void finish();
    void forward();
    // Reads what the pipe holds now into the held bytes; false once no writer is left.
    bool readPipe();
    // Holds `data`, or drops it a line at a time when the held bytes are full.
    void hold(const char* data, std::size_t size);
    // How many of the held bytes, from the first, may go in the next write: whole lines that a pipe takes
    // whole, a piece of a line too long for that, or, at the end, a last line that does not end.
    std::size_t writable(bool ending) const;
    // Writes what the real output takes now of what is writable.
    Put putHeld(bool ending);
    void drop(std::size_t bytes) { m_dropped += bytes; }
    std::size_t held() const { return m_held.size() - m_heldFrom; }

    int m_original = -1; // the real standard output, kept to be put back
    int m_sink = -1;     // where the thread writes: a non-blocking descriptor of the same output
    Sink m_sinkKind = Sink::Pipe;
    int m_read = -1; // the read end of the program's pipe
    int m_stop = -1; // an eventfd: the end's word to pass on what is left and end
    std::atomic<std::uint64_t> m_dropped{0};
    std::thread m_forwarder;

    // The forwarder's own until it is joined.
    std::string m_held;         // bytes from m_heldFrom on wait for the real output
    std::size_t m_heldFrom = 0; //
    bool m_lineOpen = false;    // what was held or passed on so far ends inside a line
    bool m_cutting = false;     // the rest of a line that did not fit is being dropped
    bool m_gone = false;        // the real output's reader closed it
    bool m_stalled = false;     // the end gave up on an output that took nothing
};

} // namespace shell
