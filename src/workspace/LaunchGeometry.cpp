// The launch geometry rule and the screen it reads.
#include "LaunchGeometry.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace workspace {

LaunchGeometry launchGeometry(const ScreenFrame& visibleFrame) {
    // Either side whose integer part is below 1 (0.6 wide, or negative) swaps in the 1024 x 768
    // fallback.
    const ScreenFrame f =
        (static_cast<int>(visibleFrame.width) < 1 || static_cast<int>(visibleFrame.height) < 1)
            ? kNoScreenFrame
            : visibleFrame;
    LaunchGeometry g;
    g.width = std::min(static_cast<int>(f.width), 2048);
    g.height = std::min(static_cast<int>(f.height), 2048);
    // Centred by halves in double, then truncated: a 2560-wide frame at x 0 gives width 2048 and x
    // trunc(1280 - 1024) = 256.
    g.x = static_cast<int>(std::trunc(f.x + f.width * 0.5 - g.width * 0.5));
    g.y = static_cast<int>(std::trunc(f.y + f.height * 0.5 - g.height * 0.5));
    // At least 1 point high, even when the frame is no taller than the title bar.
    g.content = {double(g.x), double(g.y), double(g.width), double(std::max(1, g.height - kTitleBarHeight))};
    g.maximumSize = QSize(g.width, g.height);
    return g;
}

ScreenFrame primaryScreenFrame() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    const QRect r = screen->availableGeometry();
    return {double(r.x()), double(r.y()), double(r.width()), double(r.height())};
}

} // namespace workspace
