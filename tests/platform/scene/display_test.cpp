// When the director draws: a scene that does not change is not drawn again, each change to what a running
// node shows (a setter, the children, an action's step, a timer's change) draws once on the next tick,
// setting a value a node already has draws nothing, and nodes off the running scene draw nothing. A
// platform view is asked to draw instead of being drawn into at once.
#include "scene_test_support.h"

#include <functional>
#include <string>

namespace cocos2d {
namespace {

using scene_test::RunningSceneTest;

class Mover : public CCNode {
public:
    static Mover* create() {
        auto* node = new Mover;
        node->autorelease();
        return node;
    }
    void step(float) { setPositionX(getPositionX() + 1.0f); }
    void nothing(float) {}
};

class DisplayTest : public RunningSceneTest {
protected:
    CCDirector* director() { return CCDirector::sharedDirector(); }
    // The frames drawn over `ticks` ticks of 1/30 s.
    unsigned framesOver(int ticks) {
        const unsigned before = director()->getTotalFrames();
        for (int i = 0; i < ticks; ++i) director()->mainLoop(1.0f / 30);
        return director()->getTotalFrames() - before;
    }
};

TEST_F(DisplayTest, AnUnchangedSceneIsDrawnOnceAndThenNotAgain) {
    CCSprite* sprite = CCSprite::create();
    m_scene->addChild(sprite);
    EXPECT_EQ(framesOver(1), 1u) << "the new scene";
    EXPECT_EQ(framesOver(30), 0u) << "a second at rest";
    director()->setNeedsDisplay();
    EXPECT_EQ(framesOver(3), 1u) << "asked from outside the scene graph";
}

TEST_F(DisplayTest, EachChangeToWhatARunningNodeShowsDrawsOnce) {
    CCSprite* sprite = CCSprite::create();
    CCNode* child = new CCNode; // kept past the ticks' draining of the autorelease pool
    m_scene->addChild(sprite);
    framesOver(1);
    struct Change {
        const char* what;
        std::function<void()> change;
        bool repeatable = true; // setting it again sets the same value
    };
    const Change changes[] = {
        {"position", [&] { sprite->setPosition(3.0f, 4.0f); }},
        {"anchor", [&] { sprite->setAnchorPoint(CCPoint(0.0f, 0.0f)); }},
        {"content size", [&] { sprite->setContentSize(CCSize(5.0f, 5.0f)); }},
        {"scale", [&] { sprite->setScale(2.0f); }},
        {"scale x", [&] { sprite->setScaleX(3.0f); }},
        {"rotation", [&] { sprite->setRotation(45.0f); }},
        {"visibility", [&] { sprite->setVisible(false); }},
        {"anchor for the position", [&] { sprite->ignoreAnchorPointForPosition(true); }},
        {"opacity", [&] { sprite->setOpacity(100); }},
        {"colour", [&] { sprite->setColor(ccc3(10, 20, 30)); }},
        {"flip", [&] { sprite->setFlipX(true); }},
        {"texture rectangle", [&] { sprite->setTextureRect(CCRect(0.0f, 0.0f, 2.0f, 2.0f)); }},
        {"a child added", [&] { sprite->addChild(child); }, false},
        {"a child reordered", [&] { sprite->reorderChild(child, 4); }, false},
        {"a child removed", [&] { sprite->removeChild(child, true); }},
    };
    for (const Change& c : changes) {
        c.change();
        EXPECT_EQ(framesOver(3), 1u) << c.what;
        if (!c.repeatable) continue;
        c.change();
        EXPECT_EQ(framesOver(3), 0u) << c.what << " again: the same value";
    }
    child->release();
}

TEST_F(DisplayTest, NodesOffTheRunningSceneDrawNothing) {
    framesOver(1);
    CCSprite* loose = CCSprite::create();
    loose->retain();
    loose->setPosition(7.0f, 7.0f);
    loose->setVisible(false);
    loose->addChild(CCNode::create());
    EXPECT_EQ(framesOver(3), 0u);
    m_scene->addChild(loose);
    EXPECT_EQ(framesOver(3), 1u) << "it joins the scene";
    loose->removeFromParentAndCleanup(true);
    EXPECT_EQ(framesOver(3), 1u) << "it leaves the scene";
    loose->setPosition(1.0f, 1.0f);
    EXPECT_EQ(framesOver(3), 0u);
    loose->release();
}

TEST_F(DisplayTest, ActionsAndTimersDrawTheTicksOnWhichTheyChangeSomething) {
    Mover* node = Mover::create();
    m_scene->addChild(node);
    framesOver(1);
    node->runAction(CCMoveTo::create(0.5f, CCPoint(15.0f, 0.0f)));
    EXPECT_GE(framesOver(20), 15u) << "a move of 15 ticks draws every tick while it lasts";
    EXPECT_EQ(framesOver(15), 0u) << "and nothing once it has ended";

    node->schedule(schedule_selector(Mover::nothing), 0.0f);
    EXPECT_EQ(framesOver(10), 0u) << "a timer that changes nothing draws nothing";
    node->schedule(schedule_selector(Mover::step), 0.2f);
    const unsigned fired = framesOver(30);
    EXPECT_GE(fired, 4u) << "a timer that moves the node draws each time it fires, about 5 times";
    EXPECT_LE(fired, 5u);
    node->unscheduleAllSelectors();

    // A blink of 1 s: hidden for the first half, shown for the second; two changes, two frames.
    node->runAction(CCBlink::create(1.0f, 1));
    EXPECT_EQ(framesOver(30), 2u);
    EXPECT_EQ(framesOver(30), 0u);
}

// A platform view draws the scene when its window paints; the tick only asks it to.
class CountingView : public CCEGLView {
public:
    void requestDraw() override { ++requests; }
    int requests = 0;
};

TEST_F(DisplayTest, APlatformViewIsAskedToDrawWhenSomethingChanged) {
    CCEGLView* previous = director()->getOpenGLView();
    CountingView view;
    director()->setOpenGLView(&view);
    EXPECT_EQ(framesOver(2), 0u) << "the view draws, not the tick";
    EXPECT_EQ(view.requests, 2) << "asked on each tick until it has drawn";
    director()->drawScene();
    EXPECT_EQ(framesOver(5), 0u);
    EXPECT_EQ(view.requests, 2) << "nothing changed since it drew";
    m_scene->setPosition(1.0f, 0.0f);
    framesOver(1);
    EXPECT_EQ(view.requests, 3);
    director()->setOpenGLView(previous);
}

} // namespace
} // namespace cocos2d
