// The real program as a child process of a test, started as a user starts it: its own environment
// (private home and XDG folders, the test's X server) and working folder, its output kept in a log file.
// A program still running when its owner goes is killed, and it dies with the test process too.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace end_to_end {

class Program {
public:
    // `inChild` runs in the child before the program starts (async-signal-safe calls only: a resource
    // limit, a signal's disposition).
    Program(const std::string& executable, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, const std::string& folder, const std::string& log,
            const std::function<void()>& inChild = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool running();
    pid_t pid() const { return m_pid; }
    // Stops the program (as a busy program stands still, its input queuing up) or lets it go on.
    void pause(bool stopped);
    // How it ended ("" while it runs), and the end of what it printed.
    std::string ending() const;
    bool exitedCleanly() const;
    std::string output() const;
    // "program: " with how it ended and what it printed, for a failed expectation.
    std::string why() const { return "program: " + ending() + "\n" + output(); }
    // Polls `done` every `every` seconds until it holds; false after `seconds` or as soon as the program
    // has ended.
    bool waitFor(const std::function<bool()>& done, double seconds, double every = 0.1);

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    std::string m_log;
};

// Makes the private folders of a run under `root` (home, runtime, config, cache, data, tmp and out, mode
// 0700) and returns the variables that point the program at them and at the X server `display`, and keep
// it off the desktop's bus.
std::vector<std::string> privateFolders(const std::string& root, const std::string& display);

// Switches the tutorial off in the settings of a run's private folders under `root` (privateFolders), so
// that the program starts without its modal window.
void switchTutorialOff(const std::string& root);

// The test process's environment less what the program must not inherit (the variables `extra` sets and
// the web engine's sandbox switches), plus `extra`. Under AddressSanitizer the program also gets the
// tests' sanitizer options, leak detection off: when it ends, the toolkit unloads its plug-ins and the GL
// driver, and what those keep to the end shows as leaked with no stack to tell whose it is.
std::vector<std::string> environmentWith(std::vector<std::string> extra);

} // namespace end_to_end
