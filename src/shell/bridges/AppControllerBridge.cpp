// The delegate's handlers of the bridge notifications.
#include "AppControllerBridge.h"

#include "CIEAGLView.h"
#include "shell_notifications.h"

#include "platform/ui/notification_center.h"

#include <QWidget>

// This stays null until the application delegate sets it, and refreshToolTipArea does nothing
// until then.
AppControllerBridge* s_appControllerInstance = nullptr;

// The observers go first, so a notification posted during destruction cannot reach handlers that
// capture this. The global pointer is cleared only when it points here, so another delegate's
// pointer survives.
AppControllerBridge::~AppControllerBridge() {
    removeBridgeObservers();
    if (s_appControllerInstance == this) s_appControllerInstance = nullptr;
}

// The view is kept twice: the raw pointer reaches CIEAGLView's own methods, and the QPointer
// becomes null once the widget is destroyed. Every handler tests the QPointer before it uses the
// raw pointer.
void AppControllerBridge::setGLView(CIEAGLView* view) {
    m_glView = view;
    m_glViewWidget = view;
}

void AppControllerBridge::observeBridgeNotifications() {
    // This guard makes repeated calls register once, so no handler runs twice for one post.
    if (m_observing) return;
    m_observing = true;
    ui::NotificationCenter& center = ui::NotificationCenter::defaultCenter();
    center.addObserver(this, shell::kSetWindowTitle,
                       [this](const ui::Notification& n) { setWindowTitle(n); });
    center.addObserver(this, shell::kAddMouseTrackingArea,
                       [this](const ui::Notification& n) { addMouseTrackingArea(n); });
    center.addObserver(this, shell::kRemoveMouseTrackingArea,
                       [this](const ui::Notification& n) { removeMouseTrackingArea(n); });
    // Posted only by the painting editor's panels, which this program does not make: observed, no work.
    for (const char* name : {shell::kCloseToolPanel, shell::kCloseColorPanel, shell::kCloseLayerPanel,
                             shell::kImportBackgroundImage, shell::kClearLayer, shell::kSetDaubworkState,
                             shell::kRefreshToolTipArea, shell::kAlertApplyTransform})
        center.addObserver(this, name, [](const ui::Notification&) {});
}

void AppControllerBridge::removeBridgeObservers() {
    if (!m_observing) return;
    m_observing = false;
    // A single call drops every registration made under this observer, both the working handlers
    // and the empty ones.
    ui::NotificationCenter::defaultCenter().removeObserver(this);
}

void AppControllerBridge::refrsheToolTipAreaImp(const cocos2d::CCRect& rect, const std::string& text, int key,
                                                bool enable) {
    if (m_glViewWidget) m_glView->refreshTooltipArea(rect, text, key, enable);
}

void AppControllerBridge::setWindowTitle(const ui::Notification& notification) {
    // Once the window is destroyed, the QPointer is null and the title is dropped.
    if (m_window) m_window->setWindowTitle(notification.value.toString());
}

void AppControllerBridge::addMouseTrackingArea(const ui::Notification& notification) {
    const QVariantMap area = notification.value.toMap();
    const QString key = area.value(shell::kTrackingKey).toString();
    // An area without a key is ignored. A missing coordinate reads as 0, so a map holding only a
    // key installs a zero-sized rectangle at the origin.
    if (!m_glViewWidget || key.isEmpty()) return;
    const cocos2d::CCRect rect(
        area.value(shell::kTrackingX).toFloat(), area.value(shell::kTrackingY).toFloat(),
        area.value(shell::kTrackingWidth).toFloat(), area.value(shell::kTrackingHeight).toFloat());
    m_glView->addTrackingArea(rect, key);
}

void AppControllerBridge::removeMouseTrackingArea(const ui::Notification& notification) {
    const QString key = notification.value.toMap().value(shell::kTrackingKey).toString();
    if (m_glViewWidget) m_glView->removeTrackingAreaForKey(key);
}
