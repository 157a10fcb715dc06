// The plug-in's controller over a host window: the overlay covers the host's content and follows its
// size, lets unused mouse events through to the host's view at the same window point, goes away with the
// controller together with the workspace's temporary folder, and the tutorial opens after each run
// unless the user switched it off.
#include "minimal_canvas_host.h"
#include "plugin/OverLayerWindow.h"
#include "plugin/QuillonController.h"
#include "plugin/QuillonPluginAPI.h"
#include "scribble/ScribbleView.h"
#include "scribble/ScribbleViewImport.h"
#include "view/HelpWindow.h"
#include "workspace_notifications.h"

#include "platform/ui/notification_center.h"
#include "platform/ui/user_defaults.h"
#include "support/event_loop.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using workspace_test::MinimalCanvasHost;
using workspace_test::MinimalCanvasView;

// Sets the user default "hideHelpWindow" for a scope; absent again afterwards.
class HideHelpWindowDefault {
public:
    // The default is written as a real bool, so the controller reads a set value rather than an
    // absent one.
    explicit HideHelpWindowDefault(bool hide) {
        ui::UserDefaults::standard().setBool(QuillonController::kHideHelpWindowDefault, hide);
    }
    ~HideHelpWindowDefault() {
        // Storing an empty QVariant removes the key rather than writing false, so later tests
        // start with no default.
        ui::UserDefaults::standard().setValue(QuillonController::kHideHelpWindowDefault, QVariant());
    }
};

// The tutorial windows open now.
QList<HelpWindow*> openHelpWindows() {
    // Only visible windows are counted, because a closed HelpWindow can still be among the
    // top-level widgets.
    QList<HelpWindow*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* help = qobject_cast<HelpWindow*>(widget); help && help->isVisible()) found.append(help);
    return found;
}

class ControllerTest : public ::testing::Test {
protected:
    // The host is shown and exposed before each test, so controllers always have a real window to
    // lay their overlay over.
    void SetUp() override {
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host, test_support::kDeadlineMilliseconds));
    }
    std::unique_ptr<QuillonController> makeController() {
        auto controller = std::make_unique<QuillonController>();
        // The host goes in as a void*, the same way the plug-in's C entry points take their user
        // data.
        controller->setParentView(host.asUserData());
        return controller;
    }
    // The host's content (its GL view) in the window's coordinates.
    QRect contentRect() const { return host.canvasView()->geometry(); }

    // The host is a fixture member, so it outlives the controllers that the tests hold as locals.
    MinimalCanvasHost host;
};

TEST_F(ControllerTest, OverlayLiesOverTheHostContentAboveItsView) {
    // The tutorial is switched off here so that no help window opens about 0.8 s after the run.
    HideHelpWindowDefault hide(true);
    auto controller = makeController();
    controller->run();
    OverLayerWindow* overlay = controller->overLayerWindow();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parentWidget(), &host);
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_NE(contentRect().top(), 0) << "the host's menu bar lies above its content";
    EXPECT_EQ(overlay->geometry(), contentRect());
    // The GL view is the next responder, the place where mouse events the overlay does not use are
    // passed on.
    EXPECT_EQ(overlay->nextResponder(), host.canvasView());
    EXPECT_FALSE(overlay->isWindow());
    EXPECT_EQ(overlay->focusPolicy(), Qt::NoFocus);
    // Stacked above the GL view: the widget found at the content's centre belongs to the overlay.
    QWidget* top = host.childAt(contentRect().center());
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top == overlay || overlay->isAncestorOf(top));
}

TEST_F(ControllerTest, WorkspaceViewIsWiredAndShownInTheOverlay) {
    HideHelpWindowDefault hide(true);
    auto controller = makeController();
    // The int only supplies an address; the test checks that this pointer reaches the workspace
    // unchanged.
    int engine = 0;
    controller->setDWContext(&engine);
    controller->run();
    QuillonView* workspace = controller->workspaceView();
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->parentWidget(), controller->overLayerWindow()->contentView());
    EXPECT_TRUE(workspace->isVisible());
    EXPECT_EQ(workspace->geometry(), QRect(QPoint(0, 0), contentRect().size()));
    EXPECT_EQ(workspace->getDWContext(), &engine);
    EXPECT_EQ(workspace->getPluginID(), 3);
    EXPECT_EQ(workspace->parentWindow(), &host);
    // Its set-up finishes on its own a moment later.
    EXPECT_TRUE(test_support::spinUntil([&] { return workspace->isSetUp(); }));

    // stop() hides the view and detaches it from the overlay, but the controller keeps it for the
    // next run.
    controller->stop();
    EXPECT_FALSE(workspace->isVisible());
    EXPECT_EQ(workspace->parentWidget(), nullptr);
    host.resize(700, 500);
    // A resize under a real window system completes asynchronously, so the test waits for it
    // before running again.
    ASSERT_TRUE(test_support::spinUntil([&] { return host.size() == QSize(700, 500); }));
    controller->run();
    EXPECT_EQ(controller->workspaceView(), workspace) << "the same view comes back";
    EXPECT_TRUE(workspace->isVisible());
    EXPECT_EQ(workspace->geometry(), QRect(QPoint(0, 0), contentRect().size())) << "at the host's new size";
}

TEST_F(ControllerTest, OnlyTheKeyHostWindowTellsTheWorkspaceItWasResized) {
    HideHelpWindowDefault hide(true);
    auto controller = makeController();
    controller->run();
    QuillonView* workspace = controller->workspaceView();
    QWidget other;
    other.resize(200, 200);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other, test_support::kDeadlineMilliseconds));
    struct Case {
        const char* active;
        QWidget* window;
        QSize size;
        bool told;
    };
    const Case cases[] = {{"other window", &other, QSize(900, 640), false},
                          {"host window", &host, QSize(760, 560), true}};
    for (const Case& c : cases) {
        // Both calls are made, and the test then waits, because activation through the window
        // system may not take effect at once.
        c.window->activateWindow();
        QApplication::setActiveWindow(c.window);
        ASSERT_TRUE(test_support::spinUntil([&] { return QApplication::activeWindow() == c.window; }))
            << c.active;
        // The tracking areas are compared before and after the resize, because a told workspace
        // lays them out anew.
        const QList<QRect> before = workspace->trackingAreas();
        host.resize(c.size);
        ASSERT_TRUE(test_support::spinUntil([&] { return host.size() == c.size; })) << c.active;
        // The overlay follows the content whichever window is active; only telling the workspace
        // depends on the key window.
        EXPECT_EQ(controller->overLayerWindow()->geometry(), contentRect()) << c.active;
        // Told, the workspace lays its cursor areas out anew for the new size.
        EXPECT_EQ(workspace->trackingAreas() != before, c.told) << c.active;
    }
}

TEST_F(ControllerTest, UnusedMouseEventsReachTheHostViewAtTheSameWindowPoint) {
    HideHelpWindowDefault hide(true);
    auto controller = makeController();
    controller->run();
    MinimalCanvasView* view = host.canvasView();
    // Over the scribble pane, which leaves the right button to the host (it pans the canvas).
    QWidget* pane = controller->workspaceView()->scribbleView();
    // The point is mapped from the pane to the window and then to the view, so the expected
    // position is in the view's own coordinates.
    const QPoint windowPoint = pane->mapTo(&host, QPoint(pane->width() / 2, pane->height() / 3));
    const QPoint viewPoint = view->mapFrom(&host, windowPoint);
    struct Case {
        const char* state;
        std::vector<Qt::MouseButton> buttons;
    };
    const Case cases[] = {
        {"running", {Qt::RightButton}},
        {"stopped", {Qt::LeftButton, Qt::RightButton}},
    };
    for (const Case& c : cases) {
        // The running case comes first, so after stop() both buttons must pass through to the
        // host.
        if (std::string(c.state) == "stopped") controller->stop();
        for (Qt::MouseButton button : c.buttons) {
            view->clearReceivedEvents();
            // Clicking on the window handle routes the events as the system would, to whichever
            // widget lies on top at that point.
            QTest::mouseClick(host.windowHandle(), button, {}, windowPoint);
            std::vector<QEvent::Type> types;
            for (const auto& event : view->receivedEvents()) {
                // Moves are skipped because tracking records any move the click synthesises; only
                // the press and the release matter.
                if (event.type == QEvent::MouseMove) continue;
                types.push_back(event.type);
                EXPECT_EQ(event.position, viewPoint) << c.state;
            }
            const std::vector<QEvent::Type> expected = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
            EXPECT_EQ(types, expected) << c.state << " button " << button;
        }
    }
}

TEST_F(ControllerTest, OverlayFollowsTheHostContentWhenTheWindowIsResized) {
    HideHelpWindowDefault hide(true);
    auto controller = makeController();
    controller->run();
    OverLayerWindow* overlay = controller->overLayerWindow();
    const QSize sizes[] = {{640, 480}, {1000, 700}, {500, 380}};
    for (const QSize& size : sizes) {
        host.resize(size);
        ASSERT_TRUE(test_support::spinUntil([&] { return host.size() == size; })) << size.width();
        EXPECT_EQ(overlay->geometry(), contentRect()) << size.width();
        EXPECT_EQ(overlay->contentView()->size(), contentRect().size()) << size.width();
    }
}

TEST_F(ControllerTest, ResizeNotificationsThatChangeNothing) {
    HideHelpWindowDefault hide(true);
    auto controller = makeController();
    auto& center = ui::NotificationCenter::defaultCenter();
    // Before the first run there is no overlay to fit, whatever the notification carries.
    center.postNotification(workspace::kWindowResizeNotification);
    center.postNotification(workspace::kWindowResizeNotification, &host);
    EXPECT_EQ(controller->overLayerWindow(), nullptr);

    controller->run();
    OverLayerWindow* overlay = controller->overLayerWindow();
    // The overlay is shrunk on purpose, so that any refit shows in its geometry.
    overlay->setGeometry(0, 0, 10, 10);
    // A notification whose object is the overlay is ignored; one with no object, below, refits it.
    center.postNotification(workspace::kWindowResizeNotification, overlay);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 10, 10)) << "the overlay's own resize is not a host resize";
    center.postNotification(workspace::kWindowResizeNotification);
    EXPECT_EQ(overlay->geometry(), contentRect());
}

TEST_F(ControllerTest, ItsEndRemovesTheOverlayAndTheTemporaryFolder) {
    HideHelpWindowDefault hide(true);
    // The folder is filled with nested files, so only a recursive removal can satisfy the check at
    // the end.
    const fs::path folder = workspace::photoImageResizeFolder();
    ASSERT_FALSE(folder.empty());
    fs::create_directories(folder / "nested");
    std::ofstream(folder / "pasted.png") << "x";
    std::ofstream(folder / "nested" / "Orignal_cat.png") << "x";

    // This test drives the controller through the C entry points, each of which returns 0 on
    // success.
    void* instance = createPluginQuillon(nullptr, host.asUserData());
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(runPluginQuillon(instance), 0);
    ASSERT_EQ(stopPluginQuillon(instance), 0);
    ASSERT_EQ(destoryPluginQuillon(instance), 0);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(host.findChildren<OverLayerWindow*>().isEmpty());
}

// Here the temporary folder is a symlink to another folder, and ending the controller must not
// remove the files reached through it.
TEST_F(ControllerTest, ItsEndLeavesAFolderBehindALinkAlone) {
    HideHelpWindowDefault hide(true);
    const fs::path folder = workspace::photoImageResizeFolder();
    const fs::path elsewhere = folder.parent_path() / "elsewhere";
    // Any folder left by an earlier test is cleared, so that the symlink can take its path.
    fs::remove_all(folder);
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "keep.png") << "x";
    fs::create_directory_symlink(elsewhere, folder);
    // The instance is created and destroyed without a run.
    destoryPluginQuillon(createPluginQuillon(nullptr, host.asUserData()));
    EXPECT_TRUE(fs::exists(elsewhere / "keep.png"));
    // fs::remove deletes the link itself, and then remove_all clears the real folder.
    fs::remove(folder);
    fs::remove_all(elsewhere);
}

// Closes every tutorial window that opens, counting them, for as long as it lives.
class TutorialCloser {
public:
    // Every 20 ms the closer closes whatever tutorial windows are open. It counts each one and
    // keeps the check box state of the last one closed.
    TutorialCloser() {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (HelpWindow* help : openHelpWindows()) {
                ++m_opened;
                // isHidden() reads the widget's own hide flag, so the check does not depend on
                // whether its parents are shown.
                m_checkBoxShown = !help->checkButton()->isHidden();
                help->closeHelpWindow();
            }
        });
        m_timer.start(20);
    }
    int opened() const { return m_opened; }
    bool checkBoxShown() const { return m_checkBoxShown; }

private:
    QTimer m_timer;
    int m_opened = 0;
    bool m_checkBoxShown = false;
};

TEST_F(ControllerTest, TutorialOpensAfterEveryRunUnlessSwitchedOff) {
    // Each setting gets a fresh default, closer and controller, all of which end with the
    // iteration.
    for (const bool switchedOff : {false, true}) {
        SCOPED_TRACE(switchedOff ? "switched off" : "switched on");
        HideHelpWindowDefault hide(switchedOff);
        TutorialCloser closer;
        auto controller = makeController();
        EXPECT_EQ(controller->hideHelpWindow(), switchedOff);
        for (int run = 1; run <= 2; ++run) {
            // Before the second run the first one is stopped, so the tutorial must open again on a
            // run that is not the first.
            if (run > 1) controller->stop();
            controller->run();
            // The tutorial opens 0.8 s after a run; switched off, it has not opened well after that.
            if (switchedOff) {
                // At 1.2 s the wait runs well past the 0.8 s delay, so a tutorial that was going
                // to open would already have done so.
                test_support::spinFor(1.2);
            } else {
                // Waiting for the count to equal the run number shows that each run opens exactly
                // one tutorial.
                ASSERT_TRUE(test_support::spinUntil([&] { return closer.opened() == run; })) << run;
            }
        }
        EXPECT_EQ(closer.opened(), switchedOff ? 0 : 2);
        // Across two runs the interface is loaded once, because stop() keeps the workspace for
        // reuse.
        EXPECT_EQ(controller->interfaceLoadCount(), 1) << "the workspace is built once";
        if (!switchedOff) {
            EXPECT_TRUE(closer.checkBoxShown()) << "the start-up tutorial offers the check box";
        }
    }
}

// The instance is destroyed before the tutorial's 0.8 s delay has passed, so the pending opening
// must not happen.
TEST_F(ControllerTest, NoTutorialFromAControllerThatIsGone) {
    HideHelpWindowDefault hide(false);
    TutorialCloser closer;
    void* instance = createPluginQuillon(nullptr, host.asUserData());
    runPluginQuillon(instance);
    stopPluginQuillon(instance);
    destoryPluginQuillon(instance);
    test_support::spinFor(1.2);
    EXPECT_EQ(closer.opened(), 0);
}

// The notification carries no object and the value as its payload; the controller mirrors it both
// in hideHelpWindow() and in the user default.
TEST_F(ControllerTest, TheCheckBoxNotificationIsKeptAsTheUserDefault) {
    HideHelpWindowDefault hide(false);
    auto controller = makeController();
    for (bool value : {true, false, true}) {
        ui::NotificationCenter::defaultCenter().postNotification(workspace::kHideHelpWindowNotification,
                                                                 nullptr, QVariant(value));
        EXPECT_EQ(controller->hideHelpWindow(), value);
        EXPECT_EQ(ui::UserDefaults::standard().boolForKey(QuillonController::kHideHelpWindowDefault), value);
    }
}

} // namespace
