// The real program as a child process of a test, started as a user starts it: its own environment
// (private home and XDG folders, the test's X server) and working folder, its output kept in a log file.
// A program still running when its owner goes is killed, and it dies with the test process too.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace end_to_end {

class Program {
public:
    Program(const std::string& executable, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, const std::string& folder, const std::string& log);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool running();
    // How it ended ("" while it runs), and the end of what it printed.
    std::string ending() const;
    bool exitedCleanly() const;
    std::string output() const;

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::string m_log;
};

// The test process's environment less what the program must not inherit (the variables `extra` sets and
// the web engine's sandbox switches), plus `extra`. Under AddressSanitizer the program also gets the
// tests' sanitizer options, leak detection off: when it ends, the toolkit unloads its plug-ins and the GL
// driver, and what those keep to the end shows as leaked with no stack to tell whose it is.
std::vector<std::string> environmentWith(std::vector<std::string> extra);

} // namespace end_to_end
