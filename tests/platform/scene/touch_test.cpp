// Touches from the GL view to the layers: one touch object and id per press, y counted from the top of
// the view and turned to the design height, the dispatcher's order (priority, then the latest
// registration first), claiming and swallowing, and registrations changed in the middle of a touch.
#include "scene_test_support.h"

#include <functional>
#include <string>

namespace cocos2d {
namespace {

using scene_test::RunningSceneTest;

// Records what reaches it as "name:phase:id@x,y".
class TouchLayer : public CCLayer {
public:
    static TouchLayer* create(std::vector<std::string>* log, std::string name, int priority, bool claims,
                              ccTouchesMode mode = kCCTouchesOneByOne, bool swallows = true) {
        // The layer owns nothing it logs to: the log vector belongs to the caller and must outlive
        // every touch this layer receives.
        auto* layer = new TouchLayer;
        layer->init();
        layer->m_log = log;
        layer->m_name = std::move(name);
        layer->m_claims = claims;
        layer->m_swallows = swallows;
        layer->setTouchMode(mode);
        // Mode, priority and m_swallows are all set before touch is enabled, because
        // registerWithTouchDispatcher reads them whenever the layer registers.
        layer->setTouchPriority(priority);
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    // One-by-one layers become targeted delegates with their own swallow flag. All-at-once layers
    // use the base registration, and they only hear touches that no targeted delegate claimed (see
    // UnclaimedTouchesReachTheStandardDelegates).
    void registerWithTouchDispatcher() override {
        if (getTouchMode() == kCCTouchesOneByOne)
            CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(),
                                                                                    m_swallows);
        else
            CCLayer::registerWithTouchDispatcher();
    }
    // The phase is logged before the hook runs, so this layer's entry comes ahead of anything a
    // layer added by the hook hears. Returning m_claims decides whether the later phases of this
    // touch come here.
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        record("began", touch);
        if (onBegan) onBegan();
        return m_claims;
    }
    void ccTouchMoved(CCTouch* touch, CCEvent*) override {
        record("moved", touch);
        if (onMoved) onMoved();
    }
    void ccTouchEnded(CCTouch* touch, CCEvent*) override { record("ended", touch); }
    void ccTouchCancelled(CCTouch* touch, CCEvent*) override { record("cancelled", touch); }
    // Each helper passes a count of 1, so the set holds one touch and anyObject is that touch.
    void ccTouchesBegan(CCSet* touches, CCEvent*) override {
        record("all-began", static_cast<CCTouch*>(touches->anyObject()));
    }
    void ccTouchesEnded(CCSet* touches, CCEvent*) override {
        record("all-ended", static_cast<CCTouch*>(touches->anyObject()));
    }

    // Test hooks, empty by default, that change registrations in the middle of a dispatch.
    std::function<void()> onBegan;
    std::function<void()> onMoved;
    // Every touch pointer seen, one per logged phase, so a test can check that all phases share
    // one CCTouch object.
    std::vector<CCTouch*> touches;

private:
    // For example, the touch with id 0 located at (10.7, 44.2) is logged as "L:began:0@10,44",
    // because int() truncates.
    void record(const char* phase, CCTouch* touch) {
        const CCPoint p = touch->getLocation();
        m_log->push_back(m_name + ":" + phase + ":" + std::to_string(touch->getID()) + "@" +
                         std::to_string(int(p.x)) + "," + std::to_string(int(p.y)));
        touches.push_back(touch);
    }

    std::vector<std::string>* m_log = nullptr;
    std::string m_name;
    bool m_claims = false;
    bool m_swallows = true;
};

class TouchTest : public RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        // The 64x64 frame makes y=0 from the top map to 64 and y=20 map to 44.
        view.setFrameSize(64, 64);
        CCDirector::sharedDirector()->setOpenGLView(&view);
    }
    void TearDown() override {
        // The view is a fixture member, so the director drops its pointer to it before the fixture
        // goes away.
        CCDirector::sharedDirector()->setOpenGLView(nullptr);
        RunningSceneTest::TearDown();
    }
    // Each helper sends one touch, passing pointers to its own arguments. The id is the platform
    // id, not the id the layers log.
    void Press(int id, float x, float y) { view.handleTouchesBegin(1, &id, &x, &y); }
    void Drag(int id, float x, float y) { view.handleTouchesMove(1, &id, &x, &y); }
    void Release(int id, float x, float y) { view.handleTouchesEnd(1, &id, &x, &y); }
    void Cancel(int id, float x, float y) { view.handleTouchesCancel(1, &id, &x, &y); }

    CCEGLView view;
    std::vector<std::string> log;
};

TEST_F(TouchTest, OnePressIsOneTouchWithOneIdFromTopCountedPoints) {
    TouchLayer* layer = TouchLayer::create(&log, "L", 0, true);
    m_scene->addChild(layer);
    // 64 - 20 = 44, and likewise the drag gives 64 - 24 = 40 and the release 64 - 28 = 36.
    // Platform id 9001 becomes touch id 0.
    Press(9001, 10, 20); // 20 from the top of a 64-high design
    Drag(9001, 12, 24);
    Drag(4242, 1, 1);    // never began: ignored
    Press(9001, 30, 30); // already down: ignored
    Release(9001, 14, 28);
    EXPECT_EQ(log, (std::vector<std::string>{"L:began:0@10,44", "L:moved:0@12,40", "L:ended:0@14,36"}));
    ASSERT_EQ(layer->touches.size(), 3u);
    // The began entry and the ended entry refer to the same CCTouch object.
    EXPECT_EQ(layer->touches[0], layer->touches[2]);
    EXPECT_EQ(view.activeTouchCount(), 0);

    // Two presses at once get ids 0 and 1; a freed id is handed out again.
    log.clear();
    Press(1, 0, 0);
    Press(2, 0, 0);
    // This release is logged as log[2], so the next press lands at log[3] and takes the freed id 0
    // again.
    Release(1, 0, 0);
    Press(3, 0, 0);
    EXPECT_EQ(log[0], "L:began:0@0,64");
    EXPECT_EQ(log[1], "L:began:1@0,64");
    EXPECT_EQ(log[3], "L:began:0@0,64");
    Release(2, 0, 0);
    Release(3, 0, 0);
}

TEST_F(TouchTest, TouchesFollowTheDesignHeightWhileTheViewIsSmaller) {
    // The design stays at the launch size; a smaller view still counts y from its own top.
    view.setDesignResolutionSize(64, 64, kResolutionNoBorder);
    // The view is now 40 high. The press at y=10 is still expected at 54, that is 64 - 10, the
    // same as with the full-size frame.
    view.setFrameSize(64, 40);
    TouchLayer* layer = TouchLayer::create(&log, "L", 0, true);
    m_scene->addChild(layer);
    Press(1, 5, 10);
    Release(1, 5, 10);
    EXPECT_EQ(log.front(), "L:began:0@5,54");
}

TEST_F(TouchTest, PriorityThenLatestRegistrationDecideAndSwallowingHides) {
    m_scene->addChild(TouchLayer::create(&log, "zero-first", 0, false));
    // minus-two (-2) hears first but does not claim. zero-second claims and swallows, so
    // zero-first and all never hear the touch. Ended goes only to the claimer.
    m_scene->addChild(TouchLayer::create(&log, "zero-second", 0, true)); // later: before zero-first
    m_scene->addChild(TouchLayer::create(&log, "minus-two", -2, false));
    m_scene->addChild(TouchLayer::create(&log, "all", 0, false, kCCTouchesAllAtOnce));
    Press(1, 0, 0);
    Release(1, 0, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"minus-two:began:0@0,64", "zero-second:began:0@0,64",
                                             "zero-second:ended:0@0,64"}));
}

TEST_F(TouchTest, ChildLayersSeeTouchesBeforeTheirParentAtEqualPriority) {
    TouchLayer* parent = TouchLayer::create(&log, "panel", 0, true);
    // At equal priority table hears first. It does not claim, so the touch goes on to panel, which
    // claims it and alone receives ended.
    parent->addChild(TouchLayer::create(&log, "table", 0, false));
    m_scene->addChild(parent);
    Press(1, 0, 0);
    Release(1, 0, 0);
    EXPECT_EQ(log,
              (std::vector<std::string>{"table:began:0@0,64", "panel:began:0@0,64", "panel:ended:0@0,64"}));
}

TEST_F(TouchTest, UnclaimedTouchesReachTheStandardDelegates) {
    m_scene->addChild(TouchLayer::create(&log, "one", 0, false));
    // one does not claim the touch, so it gets no ended. The touch falls through to the standard
    // delegate, which gets both all-began and all-ended.
    m_scene->addChild(TouchLayer::create(&log, "all", 0, false, kCCTouchesAllAtOnce));
    Press(1, 0, 0);
    Release(1, 0, 0);
    EXPECT_EQ(log,
              (std::vector<std::string>{"one:began:0@0,64", "all:all-began:0@0,64", "all:all-ended:0@0,64"}));
}

TEST_F(TouchTest, LayersRemovedOrAddedDuringATouchChangeOnlyWhatComesAfter) {
    TouchLayer* first = TouchLayer::create(&log, "first", -1, false);
    TouchLayer* second = TouchLayer::create(&log, "second", 0, true);
    m_scene->addChild(first);
    m_scene->addChild(second);
    // This runs inside first's began. second is removed before it is reached and is never logged.
    // late (-5) joins too late for touch 1.
    first->onBegan = [&] {
        second->removeFromParentAndCleanup(true); // unregisters (and may free) it mid-dispatch
        m_scene->addChild(TouchLayer::create(&log, "late", -5, true));
    };
    Press(1, 0, 0);
    Release(1, 0, 0);
    // Clearing the hook stops the second press from removing again or adding another late layer.
    // late claims and swallows press 2, so first does not hear it. The touch id is 0 again because
    // touch 1 has ended.
    first->onBegan = nullptr;
    Press(2, 0, 0);
    Release(2, 0, 0);
    EXPECT_EQ(log,
              (std::vector<std::string>{"first:began:0@0,64", "late:began:0@0,64", "late:ended:0@0,64"}));
}

TEST_F(TouchTest, DispatchCases) {
    struct Handler {
        const char* name;
        int priority;
        bool claims;
        bool swallows;
    };
    enum class Change { None, AddBeforeOnFirstBegan, RemoveSecondOnFirstMove };
    struct Case {
        const char* name;
        std::vector<Handler> handlers; // registered in this order
        Change change;
        bool cancel;
        std::vector<std::string> expected; // "name:phase"
    };
    const Case cases[] = {
        {"the lower priority number first",
         {{"A", 0, true, true}, {"B", -1, false, true}},
         Change::None,
         false,
         {"B:began", "A:began", "A:moved", "A:ended"}},
        {"the later registration first among equal priorities",
         {{"A", 0, true, true}, {"B", 0, true, true}},
         Change::None,
         false,
         {"B:began", "B:moved", "B:ended"}},
        {"a swallowed touch goes no further",
         {{"A", -1, true, true}, {"B", 0, true, true}},
         Change::None,
         false,
         {"A:began", "A:moved", "A:ended"}},
        {"a claim that does not swallow leaves the touch to the later ones",
         {{"A", -1, true, false}, {"B", 0, true, true}},
         Change::None,
         false,
         {"A:began", "B:began", "A:moved", "B:moved", "A:ended", "B:ended"}},
        {"a handler added mid-touch never hears a touch it did not claim",
         {{"A", 0, true, true}},
         Change::AddBeforeOnFirstBegan,
         false,
         {"A:began", "A:moved", "A:ended"}},
        {"a claimer removed mid-touch hears no more; the others keep their touch",
         {{"A", -1, true, false}, {"B", 0, true, true}},
         Change::RemoveSecondOnFirstMove,
         false,
         {"A:began", "B:began", "A:moved", "A:ended"}},
        {"a cancelled touch reaches its claimer as cancelled",
         {{"A", -1, false, true}, {"B", 0, true, true}},
         Change::None,
         true,
         {"A:began", "B:began", "B:moved", "B:cancelled"}},
    };
    // Handlers register in table order, so a later entry is a later registration. Each case logs
    // into its own heard vector.
    for (const Case& c : cases) {
        std::vector<std::string> heard;
        std::vector<TouchLayer*> layers;
        for (const Handler& h : c.handlers) {
            layers.push_back(
                TouchLayer::create(&heard, h.name, h.priority, h.claims, kCCTouchesOneByOne, h.swallows));
            m_scene->addChild(layers.back());
        }
        if (c.change == Change::AddBeforeOnFirstBegan)
            layers[0]->onBegan = [&] { m_scene->addChild(TouchLayer::create(&heard, "late", -5, true)); };
        if (c.change == Change::RemoveSecondOnFirstMove)
            layers[0]->onMoved = [&] { layers[1]->removeFromParentAndCleanup(true); };
        Press(1, 5, 5);
        Drag(1, 6, 6);
        if (c.cancel)
            Cancel(1, 6, 6);
        else
            Release(1, 6, 6);
        std::vector<std::string> phases;
        for (const std::string& entry : heard)
            phases.push_back(entry.substr(0, entry.find(':', entry.find(':') + 1)));
        EXPECT_EQ(phases, c.expected) << c.name;
        // This clears every child, including any late layer, so the next case starts with no
        // registrations.
        m_scene->removeAllChildrenWithCleanup(true);
    }
}

} // namespace
} // namespace cocos2d
