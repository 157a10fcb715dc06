// The application delegate's end of the bridge functions (bridge.h): it observes the eleven names that
// they post and carries them out on the main window and its GL view, and it receives the tooltip
// rectangles that refreshToolTipArea hands over directly.
//
// "setWindowTitle" retitles the window; "addMouseTrackingArea" and "removeMouseTrackingArea" install and
// remove the keyed tracking area on the GL view; the panel, layer, state and transform names are observed
// and need nothing here (the painting editor's panels are not part of this program). The application
// delegate derives from this class (or owns one) and points s_appControllerInstance at it for the whole
// launch.
//
// Ownership: the window and the view are the delegate's (not owned); either may be set after the
// observers are registered. Thread: main only.
#pragma once

#include "platform/scene/ccTypes.h"

#include <QPointer>
#include <QWidget>

#include <string>

class CIEAGLView;

namespace ui {
struct Notification;
}

class AppControllerBridge {
public:
    AppControllerBridge() = default;
    // Removes the observers; clears s_appControllerInstance when it points here.
    virtual ~AppControllerBridge();
    AppControllerBridge(const AppControllerBridge&) = delete;
    AppControllerBridge& operator=(const AppControllerBridge&) = delete;

    void setWindow(QWidget* window) { m_window = window; }
    void setGLView(CIEAGLView* view);
    // Registers one observer per bridge name on the default centre, for any poster (once).
    void observeBridgeNotifications();
    void removeBridgeObservers();

    // Forwards to the GL view's refreshTooltipArea (rect bottom-left, in view points).
    virtual void refrsheToolTipAreaImp(const cocos2d::CCRect& rect, const std::string& text, int key,
                                       bool enable);

private:
    void setWindowTitle(const ui::Notification& notification);
    void addMouseTrackingArea(const ui::Notification& notification);
    void removeMouseTrackingArea(const ui::Notification& notification);

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_glViewWidget;
    CIEAGLView* m_glView = nullptr;
    bool m_observing = false;
};

// The application delegate, set at the start of launch; refreshToolTipArea reaches it through this.
extern AppControllerBridge* s_appControllerInstance;
