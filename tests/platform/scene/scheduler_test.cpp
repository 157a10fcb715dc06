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

// Every timing test runs the director's tick of 1/30 s.
constexpr float kTick = 1.0f / 30;

class SchedulerTest : public RunningSceneTest {
protected:
    CCScheduler* scheduler() { return CCDirector::sharedDirector()->getScheduler(); }
    void Tick(int times = 1) {
        for (int i = 0; i < times; ++i) CCDirector::sharedDirector()->mainLoop(kTick);
    }
    // The ticks (1 for the first) on which the node's timer ran, over `ticks` ticks.
    static std::vector<int> TicksOfCalls(Recorder* node, int ticks,
                                         const std::function<void(int)>& before = {}) {
        std::vector<int> fired;
        for (int t = 1; t <= ticks; ++t) {
            if (before) before(t);
            const size_t calls = node->calls.size();
            CCDirector::sharedDirector()->mainLoop(kTick);
            if (node->calls.size() > calls) fired.push_back(t);
        }
        return fired;
    }
};

struct TimerCase {
    const char* name;
    float interval;
    unsigned repeat;
    float delay;
    int ticks;
    std::vector<int> firedOn; // tick numbers, 1 for the first tick after scheduling
    float firstDt;            // the seconds handed to the first call
};

TEST_F(SchedulerTest, TimersFireByDelayIntervalAndRepeatInTicks) {
    const TimerCase cases[] = {
        {"every tick, forever; the first tick counts its step",
         0.0f,
         kCCRepeatForever,
         0.0f,
         4,
         {1, 2, 3, 4},
         kTick},
        {"0.1 s is every third tick", 0.1f, kCCRepeatForever, 0.0f, 9, {3, 6, 9}, 0.1f},
        {"0.5 s is fifteen ticks", 0.5f, kCCRepeatForever, 0.0f, 31, {15, 30}, 0.5f},
        {"repeat 0 runs once", 0.0f, 0, 0.0f, 5, {1}, kTick},
        {"repeat 2 runs three times", 0.0f, 2, 0.0f, 6, {1, 2, 3}, kTick},
        {"a delay comes before the first run", 0.1f, 1, 0.2f, 12, {6, 9}, 0.2f},
        {"once after a delay of 0.5 s", 0.0f, 0, 0.5f, 20, {15}, 0.5f},
        {"at most once per tick", 1.0f / 60, kCCRepeatForever, 0.0f, 3, {1, 2, 3}, kTick},
        {"a tiny delay fires on the first tick", 0.0005f, 0, 0.0005f, 3, {1}, kTick},
    };
    for (const TimerCase& c : cases) {
        Recorder* node = Recorder::create();
        m_scene->addChild(node);
        node->schedule(schedule_selector(Recorder::tick), c.interval, c.repeat, c.delay);
        EXPECT_EQ(TicksOfCalls(node, c.ticks), c.firedOn) << c.name;
        ASSERT_FALSE(node->calls.empty()) << c.name;
        EXPECT_NEAR(node->calls[0], c.firstDt, 1e-5f) << c.name;
        EXPECT_EQ(node->isScheduled(schedule_selector(Recorder::tick)), c.repeat == kCCRepeatForever)
            << c.name;
        node->removeFromParentAndCleanup(true);
    }
}

TEST_F(SchedulerTest, ReschedulingKeepsTheCountedTimeAndChangesOnlyTheInterval) {
    struct Case {
        const char* name;
        float interval, delay;
        unsigned repeat;
        int rescheduleBeforeTick; // the second schedule call runs just before this tick
        float newInterval;
        int ticks;
        std::vector<int> firedOn;
    };
    const Case cases[] = {
        // 4 ticks counted already reach the new 0.1 s: the timer fires on the next tick, not 3 ticks later.
        {"a shorter interval fires on the time counted",
         0.2f,
         0.0f,
         kCCRepeatForever,
         5,
         0.1f,
         11,
         {5, 8, 11}},
        {"a longer interval waits for the rest", 0.1f, 0.0f, kCCRepeatForever, 3, 0.2f, 12, {6, 12}},
        // A one-off scheduled again does not start over: it still fires 0.5 s after the first call.
        {"a one-off scheduled again keeps its due time", 0.0f, 0.5f, 0, 10, 0.0f, 30, {15}},
        {"repeat and delay stay as first given", 0.0f, 0.2f, 1, 2, 0.1f, 12, {6, 9}},
    };
    for (const Case& c : cases) {
        Recorder* node = Recorder::create();
        m_scene->addChild(node);
        node->schedule(schedule_selector(Recorder::tick), c.interval, c.repeat, c.delay);
        const auto reschedule = [&](int tick) {
            if (tick == c.rescheduleBeforeTick)
                node->schedule(schedule_selector(Recorder::tick), c.newInterval, kCCRepeatForever, 0.0f);
        };
        EXPECT_EQ(TicksOfCalls(node, c.ticks, reschedule), c.firedOn) << c.name;
        node->removeFromParentAndCleanup(true);
    }
}

TEST_F(SchedulerTest, TimersAndActionsPauseOffTheSceneAndResumeWhereTheyWere) {
    Recorder* node = Recorder::create();
    node->scheduleOnce(schedule_selector(Recorder::tick), 0.1f);
    node->runAction(CCMoveTo::create(0.2f, CCPoint(12.0f, 0.0f)));
    Tick(5);
    EXPECT_TRUE(node->calls.empty());
    EXPECT_EQ(node->getPositionX(), 0.0f);

    m_scene->addChild(node);
    Tick(3);
    EXPECT_EQ(node->calls.size(), 1u);
    EXPECT_NEAR(node->getPositionX(), 6.0f, 1e-3f);

    // Leaving the scene pauses both again; coming back resumes where they were.
    node->retain();
    node->removeFromParentAndCleanup(false);
    node->schedule(schedule_selector(Recorder::other), 0.0f);
    Tick(4);
    EXPECT_EQ(node->otherCalls, 0);
    EXPECT_NEAR(node->getPositionX(), 6.0f, 1e-3f);
    m_scene->addChild(node);
    node->release();
    Tick(3);
    EXPECT_EQ(node->otherCalls, 3);
    EXPECT_NEAR(node->getPositionX(), 12.0f, 1e-3f);
}

TEST_F(SchedulerTest, ChangesFromInsideATickAreSafe) {
    Recorder* first = Recorder::create();
    Recorder* second = Recorder::create();
    m_scene->addChild(first);
    m_scene->addChild(second);
    // The first timer, a one-off, cancels the second one (scheduled later, so due later in the same tick)
    // and, having fired, schedules itself again as a new one-off.
    first->onTick = [second](Recorder* self) {
        second->unschedule(schedule_selector(Recorder::tick));
        if (self->calls.size() == 1) self->scheduleOnce(schedule_selector(Recorder::tick), 0.1f);
    };
    first->scheduleOnce(schedule_selector(Recorder::tick), 0.0f);
    second->schedule(schedule_selector(Recorder::tick), 0.0f);
    Tick();
    EXPECT_EQ(first->calls.size(), 1u);
    EXPECT_TRUE(second->calls.empty());
    Tick(4);
    EXPECT_EQ(first->calls.size(), 2u); // the new one-off, 3 ticks later, and nothing after it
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
    Tick();
    EXPECT_TRUE(ran);
}

TEST_F(SchedulerTest, SequencesMoveThenCallBack) {
    Recorder* node = Recorder::create();
    m_scene->addChild(node);
    node->runAction(CCSequence::create(
        CCMoveTo::create(0.2f, CCPoint(0.0f, 100.0f)),
        CCCallFunc::create(node, callfunc_selector(Recorder::called)), CCDelayTime::create(0.1f),
        CCCallFuncN::create(node, callfuncN_selector(Recorder::calledWith)), nullptr));
    Tick(3);
    EXPECT_NEAR(node->getPositionY(), 50.0f, 1e-3f);
    EXPECT_EQ(node->otherCalls, 0);
    Tick(3);
    EXPECT_NEAR(node->getPositionY(), 100.0f, 1e-3f);
    EXPECT_EQ(node->otherCalls, 1); // the call runs on the tick the move ends
    EXPECT_EQ(node->lastNode, nullptr);
    Tick(2);
    EXPECT_EQ(node->lastNode, nullptr);
    Tick();
    EXPECT_EQ(node->lastNode, node);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(SchedulerTest, ABlinkForeverTogglesAndStopsWithCleanup) {
    Recorder* caret = Recorder::create();
    caret->retain(); // the ticks drain the pool; the test keeps its own reference
    m_scene->addChild(caret);
    caret->runAction(CCRepeatForever::create(CCBlink::create(1.0f, 1)));
    std::vector<bool> seen;
    for (int i = 0; i < 6; ++i) {
        Tick(10); // a third of a second
        seen.push_back(caret->isVisible());
    }
    // Hidden in the first half of each second, shown in the second; each second starts a new round.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, false, true, false}));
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
    Tick(3);
    EXPECT_EQ(holder->getChildByTag(7), nullptr);
    Tick(9); // the removed node's actions were stopped; nothing runs on freed memory
}

} // namespace
} // namespace cocos2d
