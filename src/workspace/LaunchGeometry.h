// The main window's geometry at launch: one rule of the main screen's visible frame that the shell
// builds the window by and the workspace applies again whenever it maps window points to the canvas, so
// both compute the same launch content size (the canvas host's design size for the whole run).
#pragma once

#include "workspace/YUpFrame.h"

#include <QSize>

namespace workspace {

// The main screen's visible frame in points (all 0 when there is no screen).
struct ScreenFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct LaunchGeometry {
    int x = 0; // the window's frame
    int y = 0;
    int width = 0;
    int height = 0;
    int styleMask = 15; // titled, closable, miniaturizable, resizable
    ViewRect content;   // the content rectangle: the frame less the title bar
    QSize maximumSize;  // the window never grows beyond its launch frame
};

// The title bar's height in points, the same for every window manager (and none under Xvfb), so the
// shell and the workspace compute one content size.
constexpr int kTitleBarHeight = 22;
// The frame used when the screen reports no visible area: a window of 0 points has no design size.
constexpr ScreenFrame kNoScreenFrame{0, 0, 1024, 768};

// Each side the integer part of the screen's, at most 2048, centred on the screen (truncated toward
// zero, in double); the content is the frame less the title bar.
LaunchGeometry launchGeometry(const ScreenFrame& visibleFrame);

// The primary screen's available area (the desktop less panels); all 0 without a screen. Main thread.
ScreenFrame primaryScreenFrame();

} // namespace workspace
