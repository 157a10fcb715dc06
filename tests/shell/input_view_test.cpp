// The input view in a real window: mouse presses become engine touches (one per press, y from the top of
// the view as it is now, over the launch design height), the right button, the wheel and the pen pressure
// become the engine notifications they name, drops open one file only, and tooltips and tracking areas
// follow the rectangles the engine side registers.
#include "shell/bridges/CIEAGLView.h"

#include "platform/scene/CCDrawingPrimitives.h"
#include "platform/scene/scene_graph.h"
#include "support/event_loop.h"
#include "support/scene_harness.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace cocos2d;

namespace {

// What the engine side saw, in order.
std::vector<std::string> g_log;

std::string Point(const CCPoint& p) { return std::to_string(int(p.x)) + "," + std::to_string(int(p.y)); }

class TouchRecorder : public CCLayer {
public:
    static TouchRecorder* create() {
        auto* layer = new TouchRecorder;
        layer->init();
        layer->setTouchMode(kCCTouchesOneByOne);
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override { return record("began", touch); }
    void ccTouchMoved(CCTouch* touch, CCEvent*) override { record("moved", touch); }
    void ccTouchEnded(CCTouch* touch, CCEvent*) override { record("ended", touch); }

    std::vector<CCTouch*> touches;

private:
    bool record(const char* phase, CCTouch* touch) {
        g_log.push_back(std::string(phase) + " " + Point(touch->getLocationInView()) + " gl " +
                        Point(touch->getLocation()));
        touches.push_back(touch);
        return true;
    }
};

// A recorder of the engine-side notifications `names` that writes each into the log as it is posted:
// a float's first digits, a touch set's size, touch id and view point, a dictionary's float values.
std::unique_ptr<test_support::NotificationRecorder> LogNotifications(const std::vector<std::string>& names) {
    // The view posts the pressure on its stack: the recorder keeps no objects.
    auto recorder = std::make_unique<test_support::NotificationRecorder>(
        names, test_support::NotificationRecorder::Keep::Names);
    recorder->onPosted = [](const test_support::NotificationRecorder::Entry& posted) {
        std::string entry = posted.name;
        CCObject* object = posted.object;
        if (auto* value = dynamic_cast<CCFloat*>(object))
            entry += " " + std::to_string(value->getValue()).substr(0, 4);
        if (auto* set = dynamic_cast<CCSet*>(object)) {
            auto* touch = static_cast<CCTouch*>(set->anyObject());
            entry += " " + std::to_string(set->count()) + " id" + std::to_string(touch->getID()) + " " +
                     Point(touch->getLocationInView());
        }
        if (auto* info = dynamic_cast<CCDictionary*>(object))
            for (const std::string& key : info->allKeys())
                entry += " " + key + "=" +
                         std::to_string(static_cast<CCFloat*>(info->objectForKey(key))->getValue());
        g_log.push_back(entry);
    };
    return recorder;
}

// Counts what the cursor falls back to outside keyed areas.
class CountingView : public CIEAGLView {
public:
    using CIEAGLView::CIEAGLView;
    void setCursorByState() override { ++fallbacks; }
    int fallbacks = 0;
};

class InputViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        window = std::make_unique<QWidget>();
        window->resize(600, 600);
        view = new CountingView(window.get());
        view->setGeometry(0, 0, 600, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), test_support::kDeadlineMilliseconds));
        CCDirector::sharedDirector()->setOpenGLView(view);
        view->setDesignResolutionSize(600, 600, kResolutionNoBorder);
        CCScene* scene = CCScene::create();
        recorder = TouchRecorder::create();
        scene->addChild(recorder);
        CCDirector::sharedDirector()->runWithScene(scene);
    }
    void TearDown() override {
        CCDirector::sharedDirector()->runWithScene(nullptr);
        window.reset();
        CCPoolManager::sharedPoolManager()->drain();
    }
    void Mouse(QEvent::Type type, Qt::MouseButton button, QPointF at, Qt::MouseButtons held) {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    }
    void Click(Qt::MouseButton button, QPointF down, QPointF drag, QPointF up) {
        Mouse(QEvent::MouseButtonPress, button, down, button);
        Mouse(QEvent::MouseMove, Qt::NoButton, drag, button);
        Mouse(QEvent::MouseButtonRelease, button, up, Qt::NoButton);
    }
    // Sends a drop of `files` and answers whether the view took it.
    bool Drop(const QStringList& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files) urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setAccepted(false);
        QCoreApplication::sendEvent(view, &drop);
        return drop.isAccepted();
    }

    std::unique_ptr<QWidget> window;
    CountingView* view = nullptr;
    TouchRecorder* recorder = nullptr;
};

TEST_F(InputViewTest, APressIsOneTouchCountedFromTheTopOfTheView) {
    // The window point (10, 20) from the bottom of a 600-high view is the widget point (10, 580).
    Click(Qt::LeftButton, QPointF(10, 580), QPointF(15, 570), QPointF(20, 560));
    Click(Qt::LeftButton, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    EXPECT_EQ(g_log, (std::vector<std::string>{"began 10,580 gl 10,20", "moved 15,570 gl 15,30",
                                               "ended 20,560 gl 20,40", "began 1,1 gl 1,599",
                                               "moved 1,1 gl 1,599", "ended 1,1 gl 1,599"}));
    ASSERT_EQ(recorder->touches.size(), 6u);
    EXPECT_EQ(recorder->touches[0], recorder->touches[2]); // one touch object for the whole press
    EXPECT_EQ(view->activeTouchCount(), 0);
}

TEST_F(InputViewTest, AfterTheViewShrinksTouchesStillCountFromItsTop) {
    window->resize(600, 500);
    view->setGeometry(0, 0, 600, 500);
    QCoreApplication::processEvents();
    ASSERT_EQ(view->getHeight(), 500);
    // 20 from the bottom of the smaller view: 480 from its top, which the design (600 high) puts at 120;
    // the 100 points the window lost are the offset the workspace corrects for.
    Click(Qt::LeftButton, QPointF(10, 480), QPointF(10, 480), QPointF(10, 480));
    EXPECT_EQ(g_log.front(), "began 10,480 gl 10,120");
    EXPECT_EQ(CCDirector::sharedDirector()->getWinSize().height, 600.0f);
}

TEST_F(InputViewTest, TheRightButtonPostsOneTouchSetsWithOneIdPerPress) {
    const auto buttons = LogNotifications(
        {"notificationRightMouseDown", "notificationRightMouseMove", "notificationRightMouseUp"});
    Click(Qt::RightButton, QPointF(10, 580), QPointF(30, 570), QPointF(40, 560));
    ASSERT_EQ(g_log.size(), 3u);
    const std::string id = g_log[0].substr(g_log[0].find(" id") + 3, 1);
    EXPECT_EQ(g_log[0], "notificationRightMouseDown 1 id" + id + " 10,580");
    EXPECT_EQ(g_log[1], "notificationRightMouseMove 1 id" + id + " 30,570");
    EXPECT_EQ(g_log[2], "notificationRightMouseUp 1 id" + id + " 40,560");
    EXPECT_TRUE(recorder->touches.empty()); // no engine touch

    g_log.clear();
    Click(Qt::RightButton, QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    EXPECT_EQ(g_log[0].find("id" + id), std::string::npos); // the next press has another id
}

TEST_F(InputViewTest, PenPressureComesBeforeTheTouchOnlyWhileThePenIsNear) {
    const auto pressure = LogNotifications({"notificationTabletPressure"});
    Click(Qt::LeftButton, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    EXPECT_EQ(g_log.size(), 3u); // touches only

    g_log.clear();
    const QPointingDevice* pen = QPointingDevice::primaryPointingDevice();
    QTabletEvent near(QEvent::TabletEnterProximity, pen, QPointF(), QPointF(), 0, 0, 0, 0, 0, 0,
                      Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    QCoreApplication::sendEvent(qApp, &near);
    EXPECT_TRUE(view->isEnteringProximity());
    QTabletEvent press(QEvent::TabletPress, pen, QPointF(5, 5), view->mapToGlobal(QPointF(5, 5)), 0.75, 0, 0,
                       0, 0, 0, Qt::NoModifier, Qt::LeftButton, Qt::LeftButton);
    QCoreApplication::sendEvent(view, &press);
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, QPointF(5, 5), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, QPointF(5, 5), Qt::NoButton);
    EXPECT_EQ(g_log, (std::vector<std::string>{"notificationTabletPressure 0.75", "began 5,5 gl 5,595",
                                               "notificationTabletPressure 0.75", "ended 5,5 gl 5,595"}));

    QTabletEvent away(QEvent::TabletLeaveProximity, pen, QPointF(), QPointF(), 0, 0, 0, 0, 0, 0,
                      Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    QCoreApplication::sendEvent(qApp, &away);
    EXPECT_FALSE(view->isEnteringProximity());
}

TEST_F(InputViewTest, TheWheelPostsItsPositionFromTheBottomAndItsDeltas) {
    const auto wheel = LogNotifications({"notificationScrollWheel"});
    // The view point (100, 50) from the bottom is the widget point (100, 550); one notch away from the user.
    QWheelEvent event(QPointF(100, 550), view->mapToGlobal(QPointF(100, 550)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &event);
    ASSERT_EQ(g_log.size(), 1u);
    EXPECT_EQ(g_log[0], "notificationScrollWheel MousePositionX=100.000000 MousePositionY=50.000000 "
                        "WheelDeltaX=0.000000 WheelDeltaY=1.000000");
}

TEST_F(InputViewTest, OnlyADropOfOneFileOpensItAndTheAnswerIsTheHandlers) {
    QStringList opened;
    bool accept = true;
    EXPECT_FALSE(Drop({"/tmp/a.png"})) << "no handler: nothing can open it";
    view->setOpenFileHandler([&](const QString& path) {
        opened << path;
        return accept;
    });
    EXPECT_TRUE(Drop({"/tmp/a.png"}));
    EXPECT_FALSE(Drop({"/tmp/a.png", "/tmp/b.png"}));
    accept = false;
    EXPECT_FALSE(Drop({"/tmp/c.txt"}));
    EXPECT_FALSE(Drop({}));
    EXPECT_EQ(opened, (QStringList{"/tmp/a.png", "/tmp/c.txt"}));
}

TEST_F(InputViewTest, TooltipsAreKeptByKeyAndShownForTheFirstKeyThatHoldsThePoint) {
    view->refreshTooltipArea(CCRect(0, 0, 100, 100), "lower", 7, true);
    view->refreshTooltipArea(CCRect(50, 50, 100, 100), "upper", 3, true);
    view->refreshTooltipArea(CCRect(50, 50, 100, 100), "upper again", 3, true); // replaces key 3
    EXPECT_EQ(view->toolTipCount(), 2);

    auto showAt = [this](QPoint widgetPoint) {
        QHelpEvent help(QEvent::ToolTip, widgetPoint, view->mapToGlobal(widgetPoint));
        help.setAccepted(true);
        QCoreApplication::sendEvent(view, &help);
        return help.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(showAt(QPoint(75, 525)), "upper again"); // (75, 75) from the bottom: both hold it, key 3 first
    EXPECT_EQ(showAt(QPoint(10, 590)), "lower");
    view->refreshTooltipArea(CCRect(), "", 3, false);
    EXPECT_EQ(view->toolTipCount(), 1);
    EXPECT_EQ(showAt(QPoint(75, 525)), "lower");
    EXPECT_EQ(showAt(QPoint(300, 100)), "");
    view->refreshTooltipArea(CCRect(), "", 99, false); // never registered: nothing happens
    EXPECT_EQ(view->toolTipCount(), 1);
}

TEST_F(InputViewTest, KeyedTrackingAreasGiveTheArrowInsideThemOnly) {
    const CCRect bar(0, 550, 600, 50); // the top 50 points
    view->addTrackingArea(bar, "PropertyBar");
    view->addTrackingArea(bar, "PropertyBar");
    EXPECT_EQ(view->trackingAreaCount(), 1);
    view->removeTrackingAreaForKey("unknown");
    EXPECT_EQ(view->trackingAreaCount(), 1);
    QCoreApplication::processEvents();
    view->fallbacks = 0; // whatever the window's first appearance did

    view->unsetCursor();
    Mouse(QEvent::MouseMove, Qt::NoButton, QPointF(300, 20), Qt::NoButton); // into the bar
    EXPECT_TRUE(view->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(view->mouseEnterRect().equals(bar));
    Mouse(QEvent::MouseMove, Qt::NoButton, QPointF(300, 300), Qt::NoButton); // out again
    EXPECT_EQ(view->fallbacks, 1);
    EXPECT_TRUE(view->mouseEnterRect().equals(CCRect()));

    // In state 10 leaving and entering only set the arrow.
    view->setGLViewState(10);
    Mouse(QEvent::MouseMove, Qt::NoButton, QPointF(300, 20), Qt::NoButton);
    EXPECT_TRUE(view->mouseEnterRect().equals(CCRect()));
    Mouse(QEvent::MouseMove, Qt::NoButton, QPointF(300, 300), Qt::NoButton);
    EXPECT_EQ(view->fallbacks, 1);

    view->removeTrackingAreaForKey("PropertyBar");
    EXPECT_EQ(view->trackingAreaCount(), 0);
    EXPECT_EQ(view->fallbacks, 2);
}

// A square filled in one colour, drawn by the scene, counting the ticks it sees.
class Square : public CCNode {
public:
    static Square* create() {
        auto* node = new Square;
        node->setContentSize(CCSize(100, 100));
        node->schedule(schedule_selector(Square::tick));
        node->autorelease();
        return node;
    }
    void tick(float) { ++ticks; }
    void draw() override { ccDrawSolidRect(CCPoint(0, 0), CCPoint(100, 100), ccc4f(1, 0, 0, 1)); }
    int ticks = 0;
};

class TestApplication : public CCApplication {
public:
    explicit TestApplication(CIEAGLView* view) : m_view(view) {}
    bool applicationDidFinishLaunching() override {
        CCDirector* director = CCDirector::sharedDirector();
        director->setOpenGLView(m_view);
        m_view->setDesignResolutionSize(m_view->getFrameSize().width, m_view->getFrameSize().height,
                                        kResolutionNoBorder);
        setAnimationInterval(1.0 / 30);
        CCScene* scene = CCScene::create();
        square = Square::create();
        scene->addChild(square);
        director->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    Square* square = nullptr;

private:
    CIEAGLView* m_view;
};

TEST_F(InputViewTest, TheApplicationsTickDrawsTheSceneAnchoredAtTheBottomLeft) {
    TestApplication application(view);
    EXPECT_EQ(CCApplication::sharedApplication(), &application);
    EXPECT_EQ(application.run(), 0); // returns at once; the tick goes on in the event loop
    EXPECT_TRUE(CCDirector::sharedDirector()->isAnimating());
    // The tick runs at 30 per second; a loaded machine may run it late, never not at all.
    ASSERT_TRUE(test_support::spinUntil([&] { return application.square->ticks >= 4; }));

    QImage frame = view->grabFramebuffer();
    EXPECT_EQ(frame.pixelColor(10, 590), QColor(255, 0, 0)) << "inside the square, at the bottom left";
    EXPECT_NE(frame.pixelColor(110, 590), QColor(255, 0, 0)) << "right of it";

    // A smaller view shows the same square, neither moved nor scaled.
    window->resize(600, 450);
    view->setGeometry(0, 0, 600, 450);
    const QColor red(255, 0, 0);
    test_support::spinUntil([&] {
        frame = view->grabFramebuffer();
        return frame.pixelColor(95, 445) == red && frame.pixelColor(105, 445) != red &&
               frame.pixelColor(95, 345) != red;
    });
    EXPECT_EQ(frame.pixelColor(95, 445), QColor(255, 0, 0));
    EXPECT_NE(frame.pixelColor(105, 445), QColor(255, 0, 0));
    EXPECT_NE(frame.pixelColor(95, 345), QColor(255, 0, 0));
    CCDirector::sharedDirector()->stopAnimation();
}

} // namespace
