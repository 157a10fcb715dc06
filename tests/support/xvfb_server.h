// An X server of the test's own: Xvfb on a display number it picks itself (-displayfd), so tests that
// run at the same time never share or fight over a display. DISPLAY points at it while it lives.
#pragma once

#include <string>

#include <sys/types.h>

namespace test_support {

class XvfbServer {
public:
    // Starts the server with one screen of `screen` ("WIDTHxHEIGHTxDEPTH"); display() is "" (and `error`
    // says why) when it could not be started.
    explicit XvfbServer(const char* screen = "1280x1024x24");
    // Stops the server (this process's own child, by its id).
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    const std::string& display() const { return m_display; }
    const std::string& error() const { return m_error; }

private:
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_error;
};

} // namespace test_support
