// Xlib and XTest under the driver.
#include "x_driver.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace end_to_end {

namespace {

// Long enough for the program to take each synthetic event on its own turn of its event loop.
void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// The program's windows come and go while they are looked at: a request about a window that has just gone
// fails, and the call reports nothing found instead of ending the test.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

XDriver::XDriver() {
    XSetErrorHandler(ignoreErrors);
    // XSetErrorHandler is process-wide and is set before the connection opens, so every failed
    // request, on any display and for the driver's whole life, is swallowed rather than ending the
    // process.
    m_display = XOpenDisplay(nullptr);
    if (m_display == nullptr) {
        m_error = "cannot connect to the X server";
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    // XTest carries all the synthetic pointer and key input; without it the display is closed and
    // nulled, so connected() reports false.
    if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        m_error = "the X server has no XTest extension";
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
}

XDriver::~XDriver() {
    if (m_display) XCloseDisplay(m_display);
}

// XSync flushes the queued requests and waits until the server has handled them all; False keeps
// pending events in the queue.
void XDriver::sync() { XSync(m_display, False); }

std::vector<TopLevel> XDriver::topLevels() {
    std::vector<TopLevel> windows;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // XQueryTree lists the root's children in stacking order, bottom first, and the result keeps
    // that order; a failed query gives an empty list.
    if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return windows;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, children[i], &attributes)) continue;
        // Unmapped windows, override-redirect popups and anything under 16 pixels on a side are
        // skipped; a window of exactly 16x16 passes.
        if (attributes.map_state != IsViewable || attributes.override_redirect || attributes.width < 16 ||
            attributes.height < 16)
            continue;
        TopLevel window;
        window.id = children[i];
        char* name = nullptr;
        if (XFetchName(m_display, children[i], &name) && name) {
            window.title = name;
            XFree(name);
        }
        int x = 0, y = 0;
        Window child = 0;
        // Translating the window's own origin (0,0) into root coordinates gives its screen
        // position; the size comes from the attributes.
        XTranslateCoordinates(m_display, children[i], root, 0, 0, &x, &y, &child);
        window.frame = cv::Rect(x, y, attributes.width, attributes.height);
        windows.push_back(window);
    }
    if (children) XFree(children);
    return windows;
}

void XDriver::focus(unsigned long window) {
    XRaiseWindow(m_display, window);
    // With no window manager to hand out focus, the driver sets it directly; RevertToParent passes
    // focus to the parent if this window goes. The pause gives the program time to take the focus
    // change.
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    sync();
    pause(100);
}

unsigned long XDriver::focusedTopLevel() {
    Window window = 0;
    int revert = 0;
    XGetInputFocus(m_display, &window, &revert);
    const Window root = DefaultRootWindow(m_display);
    // PointerRoot (1) and None (0) are no window; a child of a top-level stands for its top-level.
    while (window > 1 && window != root) {
        Window parentRoot = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        // A window that vanishes during the walk ends it with 0.
        if (!XQueryTree(m_display, window, &parentRoot, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        // Climbing stops at the ancestor whose parent is the root, which is the top-level; focus
        // on a grandchild of a top-level climbs two steps.
        if (parent == root) return window;
        window = parent;
    }
    return 0;
}

void XDriver::close(unsigned long window) {
    // The window-manager delete protocol: a WM_PROTOCOLS client message of format 32 carrying
    // WM_DELETE_WINDOW in its first long and a timestamp in its second; zero-initialising leaves
    // the other fields empty.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(m_display, window, False, NoEventMask, &event);
    sync();
}

void XDriver::resize(unsigned long window, int width, int height) {
    XResizeWindow(m_display, window, unsigned(width), unsigned(height));
    sync();
}

void XDriver::moveTo(cv::Point at) {
    // Screen -1 is the current screen and the coordinates are absolute on it; the 15 ms pause lets
    // the program see each motion on its own.
    XTestFakeMotionEvent(m_display, -1, at.x, at.y, CurrentTime);
    sync();
    pause(15);
}

// A click is a drag through the same point twice: a press, one zero-length step that moves to the
// same point, and a release, with the same pauses.
void XDriver::click(cv::Point at, int button) { drag({at, at}, button); }

void XDriver::drag(const std::vector<cv::Point>& points, int button) {
    if (points.empty()) return;
    moveTo(points.front());
    XTestFakeButtonEvent(m_display, unsigned(button), True, CurrentTime);
    sync();
    pause(40);
    // Steps of a few pixels, as a hand makes them.
    for (size_t i = 1; i < points.size(); ++i) {
        const cv::Point from = points[i - 1], to = points[i];
        // Each segment is cut into steps of about 6 pixels: from (0,0) to (30,40) the length is
        // 50, giving 8 steps, and the last step, s equal to steps, lands exactly on the end point.
        // A segment shorter than 6 pixels still takes one step.
        const int steps = std::max(1, int(std::hypot(to.x - from.x, to.y - from.y) / 6));
        for (int s = 1; s <= steps; ++s) moveTo(from + (to - from) * s / steps);
    }
    pause(40);
    // The release comes after a short hold at the last point, so the program takes the final
    // motion before the button goes up.
    XTestFakeButtonEvent(m_display, unsigned(button), False, CurrentTime);
    sync();
    pause(60);
}

void XDriver::keyCode(unsigned keycode, bool down) {
    XTestFakeKeyEvent(m_display, keycode, down ? True : False, CurrentTime);
    sync();
    pause(10);
}

void XDriver::key(const std::string& name, const std::vector<std::string>& modifiers) {
    std::vector<unsigned> held;
    for (const std::string& modifier : modifiers)
        held.push_back(XKeysymToKeycode(m_display, XStringToKeysym(modifier.c_str())));
    // Modifiers go down in the order given and come up in reverse, so for Control_L and Shift_L
    // the release is Shift_L first.
    for (unsigned code : held) keyCode(code, true);
    const unsigned code = XKeysymToKeycode(m_display, XStringToKeysym(name.c_str()));
    keyCode(code, true);
    keyCode(code, false);
    for (auto it = held.rbegin(); it != held.rend(); ++it) keyCode(*it, false);
    pause(50);
}

void XDriver::type(const std::string& text) {
    const unsigned shift = XKeysymToKeycode(m_display, XK_Shift_L);
    for (const char c : text) {
        // Printable ASCII characters are their own key symbols.
        const KeySym symbol = static_cast<unsigned char>(c);
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        // Characters that have no key in the current keyboard map are skipped without any event.
        if (code == 0) continue;
        // Shift is needed when the character is not its key's level-0 symbol in group 0: 'A' sits
        // on the key whose first symbol is 'a', so it is typed with Shift held.
        const bool shifted = XkbKeycodeToKeysym(m_display, code, 0, 0) != symbol;
        if (shifted) keyCode(shift, true);
        keyCode(code, true);
        keyCode(code, false);
        if (shifted) keyCode(shift, false);
    }
}

cv::Mat XDriver::grab(const cv::Rect& area) {
    cv::Mat picture;
    XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), area.x, area.y, unsigned(area.width),
                              unsigned(area.height), AllPlanes, ZPixmap);
    // A failed XGetImage gives an empty Mat.
    if (image == nullptr) return picture;
    picture.create(area.height, area.width, CV_8UC3);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Channels are stored blue, green, red: with masks 0xff, 0xff00 and 0xff0000 a pixel
            // 0x123456 gives blue 0x56, green 0x34 and red 0x12.
            picture.at<cv::Vec3b>(y, x) =
                cv::Vec3b(static_cast<unsigned char>(pixel & image->blue_mask),
                          static_cast<unsigned char>((pixel & image->green_mask) >> 8),
                          static_cast<unsigned char>((pixel & image->red_mask) >> 16));
        }
    XDestroyImage(image);
    return picture;
}

} // namespace end_to_end
