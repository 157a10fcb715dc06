// Drives a program's windows on an X server from outside, as a user would: the top-level windows by
// title, synthetic pointer and key input (the XTest extension), the keyboard focus (there is no window
// manager on a test's Xvfb to give it), window sizes, and pictures of the screen.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace end_to_end {

// A top-level window that is shown.
struct TopLevel {
    unsigned long id = 0;
    std::string title;
    cv::Rect frame; // in screen coordinates
};

class XDriver {
public:
    // Connects to $DISPLAY; connected() is false (and error() says why) when that fails or the server
    // lacks the XTest extension.
    XDriver();
    ~XDriver();
    XDriver(const XDriver&) = delete;
    XDriver& operator=(const XDriver&) = delete;

    bool connected() const { return m_display != nullptr; }
    const std::string& error() const { return m_error; }

    // The shown top-level windows, bottom to top, leaving out the toolkit's tiny helper windows and its
    // popups (menus, completion lists, tooltips: windows that bypass a window manager), which are no
    // window, panel or alert that a user turns to.
    std::vector<TopLevel> topLevels();

    // Gives `window` the keyboard focus.
    void focus(unsigned long window);
    // The top-level window that has the keyboard focus; 0 when none has.
    unsigned long focusedTopLevel();
    // Asks `window` to close, as a window manager's close button does.
    void close(unsigned long window);
    // Asks for a new size of `window` (its top-left corner stays).
    void resize(unsigned long window, int width, int height);

    // The pointer: a move, a click and a drag through `points` with `button` held (1 left, 3 right).
    void moveTo(cv::Point at);
    void click(cv::Point at, int button = 1);
    void drag(const std::vector<cv::Point>& points, int button = 1);

    // A key by its X name ("Escape", "Return", "s") with modifiers held ("Control_L", "Shift_L").
    void key(const std::string& name, const std::vector<std::string>& modifiers = {});
    // Types printable ASCII text, with Shift where the keyboard map needs it.
    void type(const std::string& text);

    // What the screen shows inside `area`, as BGR.
    cv::Mat grab(const cv::Rect& area);

private:
    void keyCode(unsigned keycode, bool down);
    void sync();

    Display* m_display = nullptr;
    std::string m_error;
};

} // namespace end_to_end
