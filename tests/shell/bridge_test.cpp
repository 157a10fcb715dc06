// The bridge functions: what each one posts (name and value, never user info), what posts nothing (panels
// out of range, null texts), and the delegate's end: window title, tracking areas and tooltips reaching the
// GL view, and nothing before there is a delegate.
#include "shell/bridges/AppControllerBridge.h"
#include "shell/bridges/CIEAGLView.h"
#include "shell/bridges/shell_notifications.h"

#include "editor/host/bridge.h"
#include "platform/ui/notification_center.h"
#include "support/notification_capture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The names the capture below is built with, so these are the notifications this file's tests
// observe; each bridge function the tests call posts under one of them.
const QStringList kBridgeNames = {
    shell::kCloseToolPanel,          shell::kCloseColorPanel,    shell::kCloseLayerPanel,
    shell::kImportBackgroundImage,   shell::kClearLayer,         shell::kAddMouseTrackingArea,
    shell::kRemoveMouseTrackingArea, shell::kSetDaubworkState,   shell::kRefreshToolTipArea,
    shell::kSetWindowTitle,          shell::kAlertApplyTransform};

// Each test gets a fresh capture, and Posted() hands it out in slices so that one check sees only
// what the call just before it posted.
class BridgeTest : public ::testing::Test {
protected:
    // What was posted since the last call.
    std::vector<ui::Notification> Posted() {
        // Works by index: m_seen counts the entries already handed out, so with four received and
        // m_seen at 1 the last three are returned and m_seen becomes 4. It relies on received()
        // keeping earlier entries in their order.
        std::vector<ui::Notification> all = capture.received();
        std::vector<ui::Notification> fresh(all.begin() + static_cast<long>(m_seen), all.end());
        m_seen = all.size();
        return fresh;
    }

    test_support::NotificationCapture capture{kBridgeNames};

private:
    size_t m_seen = 0;
};

// Table-driven: each row calls one bridge function and names what must be posted, or nullptr when
// nothing may be posted. Panels 0 to 2 map to the three close names, and 3 and -1 fall outside
// that range.
TEST_F(BridgeTest, EachFunctionPostsItsNameWithItsValue) {
    const struct {
        const char* what;
        std::function<void()> call;
        const char* name; // nullptr: posts nothing
        QVariant value;
    } cases[] = {
        {"closePanel 0", [] { closePanel(0); }, "closeToolPanel", {}},
        {"closePanel 1", [] { closePanel(1); }, "closeColorPanel", {}},
        {"closePanel 2", [] { closePanel(2); }, "closeLayerPanel", {}},
        {"closePanel 3", [] { closePanel(3); }, nullptr, {}},
        {"closePanel -1", [] { closePanel(-1); }, nullptr, {}},
        {"removeMouseTrackingArea", [] { removeMouseTrackingArea("ToolPanel"); }, "removeMouseTrackingArea",
         QVariantMap{{"key", "ToolPanel"}}},
        {"setDaubworkState", [] { setDaubworkState("kDaubworkStateDraw"); }, "setDaubworkState",
         QString("kDaubworkStateDraw")},
        {"importBackgroundImage", [] { importBackgroundImage(); }, "importBackgroundImage", {}},
        {"clearLayer", [] { clearLayer(); }, "clearLayer", {}},
        {"setWindowTitle", [] { setWindowTitle("Untitled"); }, "setWindowTitle", QString("Untitled")},
        {"alertApplyTransform", [] { alertApplyTransform(); }, "alertApplyTransform", {}},
        {"null tracking key", [] { addMouseTrackingArea(nullptr, 0, 0, 1, 1); }, nullptr, {}},
        {"null removal key", [] { removeMouseTrackingArea(nullptr); }, nullptr, {}},
        {"null state", [] { setDaubworkState(nullptr); }, nullptr, {}},
        {"null title", [] { setWindowTitle(nullptr); }, nullptr, {}},
        {"tooltip without delegate", [] { refreshToolTipArea(1, 1, 0, 0, 5, 5, "tip"); }, nullptr, {}},
    };
    // The first Posted() drops whatever earlier rows or setup posted, so the second sees only this
    // row's call.
    for (const auto& c : cases) {
        Posted();
        c.call();
        const std::vector<ui::Notification> posted = Posted();
        if (!c.name) {
            EXPECT_TRUE(posted.empty()) << c.what;
            continue;
        }
        // An ASSERT here ends the whole test at the first row that posts the wrong number of
        // notifications, so later rows are not reached.
        ASSERT_EQ(posted.size(), 1u) << c.what;
        EXPECT_EQ(posted[0].name, c.name) << c.what;
        EXPECT_EQ(posted[0].value, c.value) << c.what;
        // Every payload travels in value; userInfo stays empty for every function in the table.
        EXPECT_TRUE(posted[0].userInfo.isEmpty()) << c.what;
    }
}

// Coordinates passed as integers must arrive as doubles under x, y, width and height, next to a
// string key, with exactly five entries in the map.
TEST_F(BridgeTest, ATrackingAreaIsAnnouncedWithFiveKeysOfNumbers) {
    addMouseTrackingArea("PropertyBar", 0, 718, 1440, 50);
    const std::vector<ui::Notification> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    const QVariantMap area = posted[0].value.toMap();
    EXPECT_EQ(area.size(), 5);
    EXPECT_EQ(area.value("key").typeId(), QMetaType::QString);
    EXPECT_EQ(area.value("key").toString(), "PropertyBar");
    const std::pair<const char*, double> numbers[] = {{"x", 0}, {"y", 718}, {"width", 1440}, {"height", 50}};
    for (const auto& [key, number] : numbers) {
        EXPECT_EQ(area.value(key).typeId(), QMetaType::Double) << key;
        EXPECT_EQ(area.value(key).toDouble(), number) << key;
    }
}

// With a registered delegate, titles reach the window, tracking areas and tooltips reach the GL
// view, and the other bridge names are observed without effect. After the delegate is destroyed,
// notifications are still posted but nothing acts on them.
TEST_F(BridgeTest, TheDelegateRetitlesTheWindowAndKeepsAreasAndTooltipsOnTheView) {
    QWidget window;
    auto* view = new CIEAGLView(&window);
    view->setGeometry(0, 0, 300, 200);
    auto bridge = std::make_unique<AppControllerBridge>();
    bridge->setWindow(&window);
    bridge->setGLView(view);
    bridge->observeBridgeNotifications();
    bridge->observeBridgeNotifications(); // once
    // The bridge functions' posts reach this delegate only while this static points at it; the
    // reset at the end must clear it again.
    s_appControllerInstance = bridge.get();

    setWindowTitle("Untitled");
    EXPECT_EQ(window.windowTitle(), "Untitled");
    addMouseTrackingArea("ColorPanel", 10, 10, 50, 50);
    // A second area under the same key replaces the first, so the count stays 1.
    addMouseTrackingArea("ColorPanel", 20, 10, 50, 50);
    EXPECT_EQ(view->trackingAreaCount(), 1);
    // Removing a key that was never added leaves the view as it was.
    removeMouseTrackingArea("nothing here");
    EXPECT_EQ(view->trackingAreaCount(), 1);
    removeMouseTrackingArea("ColorPanel");
    EXPECT_EQ(view->trackingAreaCount(), 0);
    // Passed 1 as its second argument the call adds a tooltip; the same call passed 0 removes it
    // again.
    refreshToolTipArea(4, 1, 0, 0, 10, 10, "tip");
    EXPECT_EQ(view->toolTipCount(), 1);
    refreshToolTipArea(4, 0, 0, 0, 10, 10, "tip");
    EXPECT_EQ(view->toolTipCount(), 0);
    // The names nothing here posts are observed and harmless.
    closePanel(1);
    clearLayer();
    setDaubworkState("kDaubworkStatePlay");

    // Destroying the bridge clears s_appControllerInstance, which is checked on the next line.
    bridge.reset();
    EXPECT_EQ(s_appControllerInstance, nullptr);
    // Drops what was posted up to here, so the size check below counts only the title posted after
    // the reset.
    Posted();
    setWindowTitle("After");
    EXPECT_EQ(window.windowTitle(), "Untitled");
    EXPECT_EQ(Posted().size(), 1u); // still posted, no longer handled
}

} // namespace
