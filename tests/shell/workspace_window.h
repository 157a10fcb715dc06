// The real program on an X server of the test's own, started as a user starts it: with a photo made by the
// test named on its command line and the tutorial switched off. Its main window is the one whose title
// names that photo; pictures of it, input to it and the other windows it opens (panels, alerts) are
// reached through the X driver. Header only.
#pragma once

#include "program_process.h"
#include "window_pictures.h"
#include "x_driver.h"

#include "support/image_codecs.h"
#include "support/temp_dir.h"
#include "support/xvfb_server.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace end_to_end {

// Upper bounds of the waits (each wait polls and ends as soon as its condition holds): generous, as the
// program may run under a sanitizer on a loaded machine.
constexpr double kWorkspaceWindowSeconds = 90;
constexpr double kWorkspaceSettleSeconds = 180;
// A picture counts as settled once it has stayed the same this long.
constexpr double kWorkspaceStillSeconds = 2.0;
// The workspace's tool column, left of the two panes, which share the rest of the window's width.
constexpr int kWorkspaceToolColumnWidth = 64;

inline bool nearColour(const cv::Vec3b& a, const cv::Vec3b& b, int tolerance) {
    return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance &&
           std::abs(a[2] - b[2]) <= tolerance;
}

// The transparency's checkerboard in the result pane: white and light grey cells.
inline bool isCheckerboard(const cv::Vec3b& bgr) {
    return nearColour(bgr, cv::Vec3b(255, 255, 255), 6) || nearColour(bgr, cv::Vec3b(219, 219, 219), 6);
}
inline bool isCheckerboardGrey(const cv::Vec3b& bgr) { return nearColour(bgr, cv::Vec3b(219, 219, 219), 6); }

inline int countPixels(const cv::Mat& picture, const cv::Rect& area, bool (*colour)(const cv::Vec3b&)) {
    return cv::countNonZero(colourMask(picture, area, colour));
}

// The pixels along the inside of `box`, 2 pixels in from its edges (clear of the smoothed edge) and an
// eighth of its size deep, for which `colour` fails. The ring stays clear of the target rectangle, which
// lies a sixth of the photo inside, and of the round handles on its corners, which reach 12 points out.
inline int ringPixelsNot(const cv::Mat& picture, const cv::Rect& box, bool (*colour)(const cv::Vec3b&)) {
    const cv::Rect inner(box.x + 2, box.y + 2, box.width - 4, box.height - 4);
    const auto depth = [](int side) { return std::max(1, std::min(side / 8, side / 6 - 16)); };
    const int depthX = depth(box.width), depthY = depth(box.height);
    int failing = 0;
    for (int y = inner.y; y < inner.br().y; ++y)
        for (int x = inner.x; x < inner.br().x; ++x) {
            const bool ring = y < inner.y + depthY || y >= inner.br().y - depthY || x < inner.x + depthX ||
                              x >= inner.br().x - depthX;
            if (ring && !colour(picture.at<cv::Vec3b>(y, x))) ++failing;
        }
    return failing;
}

// The scribble pane of a window picture: right of the tool column, half of the rest.
inline cv::Rect scribblePaneOf(const cv::Mat& window) {
    return {kWorkspaceToolColumnWidth, 0, (window.cols - kWorkspaceToolColumnWidth) / 2, window.rows};
}

class WorkspaceWindow {
    // First, so that they go last: the program and the driver before their X server and files.
    test_support::XvfbServer m_xvfb;
    test_support::TempDir m_files;
    std::string m_title;
    std::vector<std::string> m_environment;

public:
    // An X server with one screen of `screen` ("WIDTHxHEIGHTxDEPTH"); the files go to a fresh folder
    // whose name starts with `folder`.
    WorkspaceWindow(const char* screen, const std::string& folder) : m_xvfb(screen), m_files(folder) {}

    // Writes `photo` as out/<name> and starts the program with it; "" when started, else why not.
    // `inChild` runs in the program's process before it starts (see Program).
    std::string start(const std::string& name, const cv::Mat& photo,
                      const std::function<void()>& inChild = {}) {
        if (m_xvfb.display().empty()) return m_xvfb.error();
        driver = std::make_unique<XDriver>();
        if (!driver->connected()) return driver->error();
        m_environment = environmentWith(privateFolders(m_files.Path(), m_xvfb.display()));
        switchTutorialOff(m_files.Path());
        const std::string path = writePhoto(name, photo);
        if (path.empty()) return "the photo could not be written";
        m_title = " - " + name;
        program = std::make_unique<Program>(PHOTOCUTOUT_PATH, std::vector<std::string>{path}, m_environment,
                                            m_files.File("out"), m_files.File("program.log"), inChild);
        return {};
    }
    // Starts the program once more, as the same user does beside the running one (which it hands
    // `arguments` over to), its output kept in <logName>.log. After start.
    std::unique_ptr<Program> startAgain(const std::vector<std::string>& arguments,
                                        const std::string& logName) {
        return std::make_unique<Program>(PHOTOCUTOUT_PATH, arguments, m_environment, m_files.File("out"),
                                         m_files.File(logName + ".log"));
    }

    // Writes `photo` as out/<name>; its path, "" when it could not be written.
    std::string writePhoto(const std::string& name, const cv::Mat& photo) {
        const std::string path = outFile(name);
        return test_support::imwrite(path, photo) ? path : std::string();
    }
    // out/<name>: the program's working folder, where the photos are.
    std::string outFile(const std::string& name) const { return m_files.File("out/" + name); }

    bool waitFor(const std::function<bool()>& done, double seconds = kWorkspaceWindowSeconds) {
        return program->waitFor(done, seconds);
    }
    std::string why() const { return program->why(); }

    std::optional<TopLevel> windowTitled(const std::function<bool(const std::string&)>& title) {
        for (const TopLevel& window : driver->topLevels())
            if (title(window.title)) return window;
        return std::nullopt;
    }
    // The main window, once it names the photo it started with.
    std::optional<TopLevel> mainWindow() {
        return windowTitled([&](const std::string& t) { return t.find(m_title) != std::string::npos; });
    }
    // A shown window other than the main window (a panel or an alert).
    std::optional<TopLevel> otherWindow() {
        const std::vector<TopLevel> others = otherWindows();
        return others.empty() ? std::nullopt : std::optional<TopLevel>(others.front());
    }
    // Every shown window other than the main window, bottom to top.
    std::vector<TopLevel> otherWindows() {
        std::vector<TopLevel> others = driver->topLevels();
        std::erase_if(others, [&](const TopLevel& w) { return w.title.find(m_title) != std::string::npos; });
        return others;
    }
    cv::Mat grabMain() {
        const std::optional<TopLevel> window = mainWindow();
        return window ? driver->grab(window->frame) : cv::Mat();
    }
    cv::Point onScreen(cv::Point inWindow) { return mainWindow()->frame.tl() + inWindow; }

    // The main window's picture once `ready` holds for it and it has stayed the same for
    // kWorkspaceStillSeconds; empty when that does not come.
    cv::Mat settledPicture(const std::function<bool(const cv::Mat&)>& ready) {
        return end_to_end::settledPicture(
            *program, [&] { return grabMain(); }, ready, kWorkspaceStillSeconds, kWorkspaceSettleSeconds);
    }
    // Whether the main window comes to a picture for which `ready` holds: polled, without waiting for
    // it to settle.
    bool shows(const std::function<bool(const cv::Mat&)>& ready) {
        return waitFor([&] {
            const cv::Mat shown = grabMain();
            return !shown.empty() && ready(shown);
        });
    }
    // The same once the scribble pane shows the photo, whose pixels `photo` tells, and the result pane a
    // cut-out over the checkerboard. The two panes are drawn apart (the photo by the canvas once its layer
    // has refreshed): a loaded machine may show either one for seconds before the other.
    cv::Mat settledCutOut(bool (*photo)(const cv::Vec3b&)) {
        return settledPicture([photo](const cv::Mat& shown) {
            const cv::Rect right(shown.cols / 2, 0, shown.cols / 2, shown.rows);
            return boundingBox(shown, right, isCheckerboardGrey).area() >= 1000 &&
                   boundingBox(shown, scribblePaneOf(shown), photo).area() >= 1000;
        });
    }

    // A key with modifiers, to the main window, which has the keyboard focus first.
    void keyToMain(const std::string& name, const std::vector<std::string>& modifiers = {}) {
        driver->focus(mainWindow()->id);
        driver->key(name, modifiers);
    }
    // Resizes the main window and waits for its new size; false when it does not come.
    bool resizeMain(cv::Size size) {
        const std::optional<TopLevel> window = mainWindow();
        if (!window) return false;
        driver->focus(window->id);
        driver->resize(window->id, size.width, size.height);
        return waitFor([&] { return mainWindow() && mainWindow()->frame.size() == size; });
    }

    std::unique_ptr<XDriver> driver;
    std::unique_ptr<Program> program;
};

} // namespace end_to_end
