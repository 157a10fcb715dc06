// The bridge functions over the platform notification centre.
#include "bridge.h"

#include "AppControllerBridge.h"
#include "platform/ui/notification_center.h"

#include <QVariantMap>

namespace {

// Every bridge function except refreshToolTipArea goes through here. The name is posted with no
// sender object, so observers registered for that name receive it whoever posts it. Names without
// a payload carry an invalid QVariant.
void Post(const char* name, const QVariant& value = {}) {
    ui::NotificationCenter::defaultCenter().postNotification(QString::fromUtf8(name), nullptr, value);
}

} // namespace

extern "C" {

void closePanel(int panel) {
    // The array order is what the panel number means: 0 is the tool panel, 1 the colour panel and
    // 2 the layer panel.
    static const char* const names[] = {shell::kCloseToolPanel, shell::kCloseColorPanel,
                                        shell::kCloseLayerPanel};
    // The bounds check keeps negative or larger numbers from reading past the three names, so a
    // panel of 3 or -1 posts nothing.
    if (panel >= 0 && panel < 3) Post(names[panel]);
}

void refreshToolTipArea(int key, int enable, float x, float y, float width, float height, std::string text) {
    // Unlike the other functions, this one calls the delegate directly instead of posting. Any
    // nonzero enable counts as true, so 2 enables just as 1 does.
    if (s_appControllerInstance)
        s_appControllerInstance->refrsheToolTipAreaImp(cocos2d::CCRect(x, y, width, height), text, key,
                                                       enable != 0);
}

void addMouseTrackingArea(const char* name, float x, float y, float width, float height) {
    // A null name returns before any payload is built, so no nameless area is posted.
    if (!name) return;
    QVariantMap area;
    area[shell::kTrackingKey] = QString::fromUtf8(name);
    // The floats are stored as doubles in the map, and the handler reads them back with toFloat.
    area[shell::kTrackingX] = double(x);
    area[shell::kTrackingY] = double(y);
    area[shell::kTrackingWidth] = double(width);
    area[shell::kTrackingHeight] = double(height);
    Post(shell::kAddMouseTrackingArea, area);
}

void removeMouseTrackingArea(const char* name) {
    if (!name) return;
    Post(shell::kRemoveMouseTrackingArea, QVariantMap{{shell::kTrackingKey, QString::fromUtf8(name)}});
}

void setDaubworkState(const char* state) {
    if (state) Post(shell::kSetDaubworkState, QString::fromUtf8(state));
}

void importBackgroundImage() { Post(shell::kImportBackgroundImage); }

void clearLayer() { Post(shell::kClearLayer); }

void setWindowTitle(const char* title) {
    if (title) Post(shell::kSetWindowTitle, QString::fromUtf8(title));
}

void alertApplyTransform() { Post(shell::kAlertApplyTransform); }
}
