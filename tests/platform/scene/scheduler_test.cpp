// The tick's timers and actions: when timers fire (delay, interval, repeat, paused until the node runs),
// changes made from inside a tick, and actions that move, blink and call back, also when the callback
// removes the node that runs them.
#include "scene_test_support.h"

#include <functional>

namespace cocos2d {
namespace {

using scene_test::RunningSceneTest;

class Recorder : public CCNode {
public:
    static Recorder* create() {
        auto* node = new Recorder;
        node->autorelease();
        return node;
    }
    void tick(float dt) {
        calls.push_back(dt);
        if (onTick) onTick(this);
    }
    void other(float) { ++otherCalls; }
    void called() { ++otherCalls; }
    void calledWith(CCNode* node) { lastNode = node; }
    void removeNode(CCNode* node) { node->removeFromParentAndCleanup(true); }

    std::vector<float> calls;
    int otherCalls = 0;
    CCNode* lastNode = nullptr;
    std::function<void(Recorder*)> onTick;
};

class SchedulerTest : public RunningSceneTest {
protected:
    CCScheduler* scheduler() { return CCDirector::sharedDirector()->getScheduler(); }
    void Tick(float dt, int times = 1) {
        for (int i = 0; i < times; ++i) CCDirector::sharedDirector()->mainLoop(dt);
    }
};

struct TimerCase {
    const char* name;
    float interval;
    unsigned repeat;
    float delay;
    float tick;
    int ticks;
    int expectedCalls;
    float firstDt; // the seconds handed to the first call
};

TEST_F(SchedulerTest, TimersFireByDelayIntervalAndRepeat) {
    const TimerCase cases[] = {
        // Ticks of 1/16 s add up exactly.
        {"every tick, forever", 0.0f, kCCRepeatForever, 0.0f, 0.0625f, 4, 4, 0.0625f},
        {"every second tick", 0.125f, kCCRepeatForever, 0.0f, 0.0625f, 6, 3, 0.125f},
        {"once after its delay", 0.0f, 0, 0.125f, 0.0625f, 6, 1, 0.125f},
        {"repeat 2 fires three times", 0.0f, 2, 0.0f, 0.0625f, 6, 3, 0.0625f},
        {"delay, then interval", 0.125f, 1, 0.25f, 0.0625f, 8, 2, 0.25f},
        {"a long tick fires once, not twice", 0.01f, kCCRepeatForever, 0.0f, 0.5f, 2, 2, 0.5f},
        {"a tiny delay fires on the first tick", 0.0005f, 0, 0.0005f, 1.0f / 30, 3, 1, 1.0f / 30},
    };
    for (const TimerCase& c : cases) {
        Recorder* node = Recorder::create();
        m_scene->addChild(node);
        node->schedule(schedule_selector(Recorder::tick), c.interval, c.repeat, c.delay);
        Tick(c.tick, c.ticks);
        ASSERT_EQ(static_cast<int>(node->calls.size()), c.expectedCalls) << c.name;
        EXPECT_NEAR(node->calls[0], c.firstDt, 1e-5f) << c.name;
        EXPECT_EQ(node->isScheduled(schedule_selector(Recorder::tick)), c.repeat == kCCRepeatForever)
            << c.name;
        node->removeFromParentAndCleanup(true);
    }
}

TEST_F(SchedulerTest, TimersMadeBeforeTheNodeRunsWaitUntilItRuns) {
    Recorder* node = Recorder::create();
    node->scheduleOnce(schedule_selector(Recorder::tick), 0.01f);
    node->runAction(CCMoveTo::create(0.1f, CCPoint(10.0f, 0.0f)));
    Tick(0.05f, 3);
    EXPECT_TRUE(node->calls.empty());
    EXPECT_EQ(node->getPositionX(), 0.0f);

    m_scene->addChild(node);
    Tick(0.05f);
    EXPECT_EQ(node->calls.size(), 1u);
    EXPECT_NEAR(node->getPositionX(), 5.0f, 1e-4f);

    // Leaving the scene pauses both again; coming back resumes where they were.
    node->retain();
    node->removeFromParentAndCleanup(false);
    node->schedule(schedule_selector(Recorder::other), 0.0f);
    Tick(0.05f, 2);
    EXPECT_EQ(node->otherCalls, 0);
    EXPECT_NEAR(node->getPositionX(), 5.0f, 1e-4f);
    m_scene->addChild(node);
    node->release();
    Tick(0.05f);
    EXPECT_EQ(node->otherCalls, 1);
    EXPECT_NEAR(node->getPositionX(), 10.0f, 1e-4f);
}

TEST_F(SchedulerTest, ChangesFromInsideATickAreSafe) {
    Recorder* first = Recorder::create();
    Recorder* second = Recorder::create();
    m_scene->addChild(first);
    m_scene->addChild(second);
    // The first timer cancels the second one (scheduled later, so due later in the same tick) and
    // schedules itself again as a one-off.
    first->onTick = [second](Recorder* self) {
        second->unschedule(schedule_selector(Recorder::tick));
        if (self->calls.size() == 1) self->scheduleOnce(schedule_selector(Recorder::tick), 0.1f);
    };
    first->schedule(schedule_selector(Recorder::tick), 0.0f);
    second->schedule(schedule_selector(Recorder::tick), 0.0f);
    Tick(0.05f);
    EXPECT_EQ(first->calls.size(), 1u);
    EXPECT_TRUE(second->calls.empty());
    Tick(0.05f, 4);
    EXPECT_EQ(first->calls.size(), 2u); // the one-off, 0.1 s later, and nothing after it
    EXPECT_FALSE(first->isScheduled(schedule_selector(Recorder::tick)));
}

TEST_F(SchedulerTest, TheSchedulerKeepsItsTargetAliveAndLetsItGo) {
    auto* node = new Recorder;
    node->scheduleOnce(schedule_selector(Recorder::tick), 0.0f);
    EXPECT_EQ(node->retainCount(), 2u);
    node->unschedule(schedule_selector(Recorder::tick));
    EXPECT_EQ(node->retainCount(), 1u);
    // A target whose only owner is its timer goes when the timer ends; its callback ran first.
    bool ran = false;
    node->onTick = [&ran](Recorder*) { ran = true; };
    m_scene->addChild(node);
    node->scheduleOnce(schedule_selector(Recorder::tick), 0.0f);
    node->removeFromParentAndCleanup(false);
    node->release();
    node->resumeSchedulerAndActions();
    Tick(0.05f);
    EXPECT_TRUE(ran);
}

TEST_F(SchedulerTest, SequencesMoveThenCallBack) {
    Recorder* node = Recorder::create();
    m_scene->addChild(node);
    node->runAction(CCSequence::create(
        CCMoveTo::create(0.2f, CCPoint(0.0f, 100.0f)),
        CCCallFunc::create(node, callfunc_selector(Recorder::called)), CCDelayTime::create(0.1f),
        CCCallFuncN::create(node, callfuncN_selector(Recorder::calledWith)), nullptr));
    Tick(0.1f);
    EXPECT_NEAR(node->getPositionY(), 50.0f, 1e-3f);
    EXPECT_EQ(node->otherCalls, 0);
    Tick(0.1f);
    EXPECT_NEAR(node->getPositionY(), 100.0f, 1e-3f);
    EXPECT_EQ(node->otherCalls, 1); // the call runs as the move ends
    EXPECT_EQ(node->lastNode, nullptr);
    Tick(0.1f);
    EXPECT_EQ(node->lastNode, node);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(SchedulerTest, ABlinkForeverTogglesAndStopsWithCleanup) {
    Recorder* caret = Recorder::create();
    caret->retain(); // the ticks drain the pool; the test keeps its own reference
    m_scene->addChild(caret);
    caret->runAction(CCRepeatForever::create(CCBlink::create(1.0f, 1)));
    std::vector<bool> seen;
    for (int i = 0; i < 8; ++i) {
        Tick(0.25f);
        seen.push_back(caret->isVisible());
    }
    // Hidden in the first half of each second, shown in the second.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true, false, false, true, true, false}));
    caret->removeFromParentAndCleanup(true);
    EXPECT_EQ(caret->numberOfRunningActions(), 0u);
    caret->release();
}

TEST_F(SchedulerTest, ACallbackMayRemoveTheNodeThatRunsIt) {
    Recorder* holder = Recorder::create();
    m_scene->addChild(holder);
    auto* node = new Recorder;
    holder->addChild(node, 0, 7);
    node->release(); // the holder owns it now
    node->runAction(CCSequence::create(CCDelayTime::create(0.1f),
                                       CCCallFuncN::create(holder, callfuncN_selector(Recorder::removeNode)),
                                       CCMoveTo::create(0.1f, CCPoint(5.0f, 5.0f)), nullptr));
    Tick(0.1f);
    EXPECT_EQ(holder->getChildByTag(7), nullptr);
    Tick(0.1f, 3); // the removed node's actions were stopped; nothing runs on freed memory
}

} // namespace
} // namespace cocos2d
