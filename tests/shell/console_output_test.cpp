// The program's standard output never holds up a thread that prints: with a reader that stopped reading
// (a full pipe, a full socket) or one that is gone, a thread printing megabytes ends at once and the
// program lives on; once the reader reads again, what is printed reaches it. A regular file is written as
// before, every line of it.
//
// Each case puts its own descriptor on the test process's descriptor 1 for its duration.
#include "shell/application/ConsoleOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr auto kDeadline = std::chrono::seconds(60);
// Far more than a pipe or a socket holds.
constexpr int kLines = 40000;
const std::string kLine = "Refining...    over!!!\n0.0418236\n";

bool waitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Fills the descriptor's buffer until it takes nothing more, leaving it blocking again.
void fill(int fd, bool socket) {
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const std::vector<char> block(4096, 'x');
    while ((socket ? ::send(fd, block.data(), block.size(), MSG_DONTWAIT)
                   : ::write(fd, block.data(), block.size())) > 0) {
    }
    ::fcntl(fd, F_SETFL, flags);
}

// What a reader reads from a descriptor once it is let go, until the other end closes.
class Reader {
public:
    explicit Reader(int fd) : m_fd(fd) {}
    ~Reader() { join(); }
    void join() {
        if (m_thread.joinable()) m_thread.join();
    }
    void start() {
        m_thread = std::thread([this] {
            char buffer[65536];
            for (;;) {
                const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
                if (got <= 0) return;
                const std::lock_guard lock(m_mutex);
                m_text.append(buffer, static_cast<std::size_t>(got));
            }
        });
    }
    bool has(const std::string& text) {
        const std::lock_guard lock(m_mutex);
        return m_text.find(text) != std::string::npos;
    }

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
        if (kind == Output::ClosedPipe)
            ::close(readEnd);
        else
            fill(writeEnd, kind == Output::FullSocket);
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
        if (kind != Output::ClosedPipe) ::close(readEnd);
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

} // namespace
