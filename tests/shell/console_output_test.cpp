// The program's standard output never holds up a thread that prints: with a reader that stopped reading
// (a full pipe, a full socket) or one that is gone, a thread printing megabytes ends at once and the
// program lives on; what could not be held is dropped in whole lines, and once the reader reads again,
// what is printed reaches it. A reader that reads, however slowly, gets every line in order; so does a
// reader of a program that exits right after printing, its last line without a newline too. A reader that
// stops for good gets whole lines, even of a program that ends while its output is full, and the program's
// standard error tells how much was dropped. A regular file is written as before, every line of it.
//
// Each case in this process puts its own descriptor on the test process's descriptor 1 for its duration;
// the ends of a program are seen in a small program of their own (console_probe).
#include "shell/application/ConsoleOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr auto kDeadline = std::chrono::seconds(60);
// Far more than a pipe or a socket holds, and than the console holds for a reader that is behind.
constexpr int kLines = 100000;
const std::string kLine = "Refining...    over!!!\n0.0418236\n";

bool waitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Fills the descriptor's buffer until it takes nothing more, leaving it blocking again; the bytes written.
std::size_t fill(int fd, bool socket) {
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const std::vector<char> block(4096, 'x');
    std::size_t filled = 0;
    for (;;) {
        const ssize_t put = socket ? ::send(fd, block.data(), block.size(), MSG_DONTWAIT)
                                   : ::write(fd, block.data(), block.size());
        if (put <= 0) break;
        filled += static_cast<std::size_t>(put);
    }
    ::fcntl(fd, F_SETFL, flags);
    return filled;
}

// The lines of `text`, which must end with a newline (else the last is cut and returned as well).
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// What a reader reads from a descriptor once it is let go, until the other end closes: at once, or a
// little at a time with a pause after each read (a slow reader).
class Reader {
public:
    explicit Reader(int fd) : m_fd(fd) {}
    ~Reader() { join(); }
    void join() {
        if (m_thread.joinable()) m_thread.join();
    }
    void start(std::size_t bytesPerRead = 65536, std::chrono::microseconds pause = {}) {
        m_thread = std::thread([this, bytesPerRead, pause] {
            std::vector<char> buffer(bytesPerRead);
            for (;;) {
                const ssize_t got = ::read(m_fd, buffer.data(), buffer.size());
                if (got <= 0) return;
                {
                    const std::lock_guard lock(m_mutex);
                    m_text.append(buffer.data(), static_cast<std::size_t>(got));
                }
                if (pause.count() > 0) std::this_thread::sleep_for(pause);
            }
        });
    }
    bool has(const std::string& text) {
        const std::lock_guard lock(m_mutex);
        return m_text.find(text) != std::string::npos;
    }
    // Once joined.
    const std::string& text() const { return m_text; }

private:
    int m_fd;
    std::mutex m_mutex;
    std::string m_text;
    std::thread m_thread;
};

// Descriptor 1 is `fd` while the object lives.
class StandardOutputOn {
public:
    explicit StandardOutputOn(int fd) : m_saved(::dup(STDOUT_FILENO)) {
        std::cout.flush();
        std::fflush(stdout);
        ::dup2(fd, STDOUT_FILENO);
    }
    ~StandardOutputOn() {
        std::cout.flush();
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }

private:
    int m_saved;
};

// Prints kLines twice over, through the C library and the C++ stream, on a thread of its own.
class Printer {
public:
    Printer()
        : m_thread([this] {
              for (int i = 0; i < kLines; ++i) {
                  std::fputs(kLine.c_str(), stdout);
                  std::cout << kLine << std::flush;
              }
              std::fflush(stdout);
              m_done = true;
          }) {}
    ~Printer() { m_thread.join(); }
    bool ends() {
        return waitFor([this] { return m_done.load(); });
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

enum class Output { FullPipe, FullSocket, ClosedPipe };

TEST(ConsoleOutput, AThreadPrintingIsNeverHeldUpByAReaderThatDoesNotRead) {
    for (const Output kind : {Output::FullPipe, Output::FullSocket, Output::ClosedPipe}) {
        SCOPED_TRACE(kind == Output::FullPipe     ? "a full pipe"
                     : kind == Output::FullSocket ? "a full socket"
                                                  : "a pipe whose reader is gone");
        int ends[2];
        if (kind == Output::FullSocket)
            ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        else
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        const int readEnd = ends[0], writeEnd = ends[1];
        std::size_t filled = 0;
        if (kind == Output::ClosedPipe)
            ::close(readEnd);
        else
            filled = fill(writeEnd, kind == Output::FullSocket);
        Reader reader(readEnd);
        // Told once the test's own output is back: a failure printed meanwhile would meet the full buffer.
        bool interposed = false, ended = false, arrived = false;
        std::uint64_t dropped = 0;
        {
            const StandardOutputOn redirected(writeEnd);
            shell::ConsoleOutput console;
            interposed = console.interposed();
            {
                Printer printer;
                ended = printer.ends();
                // The reader reads again: a printer held up would now go on, and the test with it.
                if (kind != Output::ClosedPipe) reader.start();
            }
            if (kind != Output::ClosedPipe) {
                // Printed again while it does not arrive: a line may still meet the buffer full.
                arrived = waitFor([&] {
                    std::fputs("after the reader came back\n", stdout);
                    std::fflush(stdout);
                    return reader.has("after the reader came back\n");
                });
                dropped = console.droppedBytes();
            }
        }
        EXPECT_TRUE(interposed);
        EXPECT_TRUE(ended) << "the printing thread waited for the reader";
        if (kind != Output::ClosedPipe) {
            EXPECT_TRUE(arrived) << "what is printed once the reader reads again reaches it";
            EXPECT_GT(dropped, 0u) << "what did not fit was dropped";
        }
        ::close(writeEnd); // the reader sees the end
        reader.join();
        if (kind == Output::ClosedPipe) continue;
        ::close(readEnd);
        // Past the bytes that filled the buffer: lines dropped whole, never half of one joined to another.
        ASSERT_GE(reader.text().size(), filled);
        const std::set<std::string> printed = {"Refining...    over!!!", "0.0418236",
                                               "after the reader came back"};
        int broken = 0;
        for (const std::string& line : linesOf(reader.text().substr(filled)))
            broken += printed.count(line) == 0;
        EXPECT_EQ(broken, 0) << "lines that arrived cut or joined";
    }
}

TEST(ConsoleOutput, ARegularFileIsWrittenDirectlyAndWhole) {
    char path[] = "/tmp/console_output_XXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    {
        const StandardOutputOn redirected(file);
        shell::ConsoleOutput console;
        EXPECT_FALSE(console.interposed());
        Printer printer;
        EXPECT_TRUE(printer.ends());
    }
    ::close(file);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    ::unlink(path);
    std::string expected;
    for (int i = 0; i < 2 * kLines; ++i) expected += kLine;
    EXPECT_TRUE(text.str() == expected) << "the file holds every line, in order";
}

// The probe program's run: it prints `lines` numbered lines through the console, the last without its
// newline, and ends by `end`, while this test reads its standard output as `pace` says; a reader that stops
// for good reads nothing until the probe has ended, and then what its pipe holds.
enum class Pace { Prompt, Slow, Stopped };
struct ProbeCase {
    const char* what;
    long lines;
    const char* end;
    Pace pace;
};

// The probe's lines, each as long as this one.
const std::string kProbeLine = "line 0000000 of the probe's output";

// "line 0000012 of the probe's output": its number, or -1 for any other line.
long probeLineNumber(const std::string& line) {
    char tail[32] = {};
    long number = -1;
    if (line.size() != kProbeLine.size() ||
        std::sscanf(line.c_str(), "line %ld %31[^\n]", &number, tail) != 2 ||
        std::string(tail) != "of the probe's output")
        return -1;
    return number;
}

TEST(ConsoleOutput, EveryLineReachesAReaderThatReadsAndAtAnExitRightAfterPrinting) {
    const std::size_t lineBytes = kProbeLine.size() + 1; // with its newline
    const ProbeCase cases[] = {
        {"a reader that reads slowly", 20000, "return", Pace::Slow},
        {"a reader that stops for good while the program prints", 200000, "return", Pace::Stopped},
        {"an exit right after printing", 20000, "exit", Pace::Prompt},
        {"an exit from another thread right after printing", 20000, "exit-thread", Pace::Prompt},
    };
    for (const ProbeCase& run : cases) {
        SCOPED_TRACE(run.what);
        int out[2], err[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        const std::string lines = std::to_string(run.lines);
        const char* argv[] = {CONSOLE_PROBE, lines.c_str(), run.end, nullptr};
        pid_t pid = -1;
        const int spawned =
            ::posix_spawn(&pid, CONSOLE_PROBE, &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        ASSERT_EQ(spawned, 0);
        Reader output(out[0]), errors(err[0]);
        errors.start();
        if (run.pace == Pace::Stopped) {
            EXPECT_TRUE(waitFor([&] { return errors.has("printed\n"); }))
                << "the printing thread waited for a reader that does not read";
        }
        if (run.pace == Pace::Slow)
            output.start(4096, std::chrono::milliseconds(1));
        else if (run.pace == Pace::Prompt)
            output.start();
        int status = 0;
        if (!waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "the probe did not end";
        }
        // The probe's end gave up on the full pipe: what it holds is all the reader gets.
        if (run.pace == Pace::Stopped) output.start();
        output.join();
        errors.join();
        ::close(out[0]);
        ::close(err[0]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "status " << status << ": " << errors.text();

        // Whole lines, in order; a line is missing only where the reader had stopped. Only the probe's own
        // last line may end without a newline: any other that does was cut.
        const std::string& text = output.text();
        long last = -1, broken = 0;
        for (const std::string& line : linesOf(text)) {
            const long number = probeLineNumber(line);
            if (number <= last) ++broken;
            last = std::max(last, number);
        }
        if (!text.empty() && text.back() != '\n' && last != run.lines - 1) ++broken;
        EXPECT_EQ(broken, 0) << "lines cut, joined or out of order";
        const std::size_t printed = std::size_t(run.lines) * lineBytes - 1;
        // The console's own line on the standard error, once anything was dropped.
        const std::string told = "console_probe: ";
        const std::size_t at = errors.text().find(told);
        if (run.pace != Pace::Stopped) {
            EXPECT_EQ(text.size(), printed) << "every line arrives, the last one too";
            EXPECT_EQ(at, std::string::npos) << "nothing was dropped: " << errors.text();
            continue;
        }
        ASSERT_NE(at, std::string::npos) << "the count of what was dropped is told: " << errors.text();
        std::size_t digits = 0;
        const unsigned long long dropped = std::stoull(errors.text().substr(at + told.size()), &digits);
        EXPECT_EQ(errors.text().substr(at + told.size() + digits),
                  " bytes of the standard output were dropped: its reader did not take them.\n");
        EXPECT_GT(dropped, 0u) << "more was printed than the console holds";
        EXPECT_EQ(text.size() + dropped, printed) << "what did not arrive was counted as dropped";
    }
}

} // namespace
