// The application's bridge functions: notifications on the program's notification centre, and the
// tooltips handed to the application delegate.
#include "AppControllerBridge.h"
#include "ApplicationHost.h"
#include "shell_notifications.h"

#include "platform/ui/notification_center.h"

#include <QVariantMap>

namespace shell {

namespace {

// Every bridge function posts a named notification with no sender and an optional payload.
void Post(const char* name, const QVariant& value = {}) {
    ui::NotificationCenter::defaultCenter().postNotification(QString::fromUtf8(name), nullptr, value);
}

// Panels 0, 1 and 2 close the tool, colour and layer panels; any other number posts nothing.
void closePanel(int panel) {
    static const char* const names[] = {kCloseToolPanel, kCloseColorPanel, kCloseLayerPanel};
    if (panel >= 0 && panel < 3) Post(names[panel]);
}

// Unlike the other bridge functions, tooltips go straight to the application delegate instead of
// being posted. They are dropped while no instance exists, and a nonzero enable means show.
void refreshToolTipArea(int key, int enable, float x, float y, float width, float height, std::string text) {
    if (s_appControllerInstance)
        s_appControllerInstance->refrsheToolTipAreaImp(cocos2d::CCRect(x, y, width, height), text, key,
                                                       enable != 0);
}

void addMouseTrackingArea(const char* name, float x, float y, float width, float height) {
    // A null name posts nothing. The rectangle travels as a map of the key and of float fields
    // widened to double.
    if (!name) return;
    QVariantMap area;
    area[kTrackingKey] = QString::fromUtf8(name);
    area[kTrackingX] = double(x);
    area[kTrackingY] = double(y);
    area[kTrackingWidth] = double(width);
    area[kTrackingHeight] = double(height);
    Post(kAddMouseTrackingArea, area);
}

void removeMouseTrackingArea(const char* name) {
    if (!name) return;
    // Removal carries only the key.
    Post(kRemoveMouseTrackingArea, QVariantMap{{kTrackingKey, QString::fromUtf8(name)}});
}

void setDaubworkState(const char* state) {
    if (state) Post(kSetDaubworkState, QString::fromUtf8(state));
}

void importBackgroundImage() { Post(kImportBackgroundImage); }

void clearLayer() { Post(kClearLayer); }

void setWindowTitle(const char* title) {
    if (title) Post(kSetWindowTitle, QString::fromUtf8(title));
}

void alertApplyTransform() { Post(kAlertApplyTransform); }

} // namespace

// Each slot of the host is pointed at one of the functions above, so editor calls through the host
// reach the notification centre.
void addBridgeFunctions(EditorHost& host) {
    host.closePanel = &closePanel;
    host.refreshToolTipArea = &refreshToolTipArea;
    host.addMouseTrackingArea = &addMouseTrackingArea;
    host.removeMouseTrackingArea = &removeMouseTrackingArea;
    host.setDaubworkState = &setDaubworkState;
    host.importBackgroundImage = &importBackgroundImage;
    host.clearLayer = &clearLayer;
    host.setWindowTitle = &setWindowTitle;
    host.alertApplyTransform = &alertApplyTransform;
}

} // namespace shell
