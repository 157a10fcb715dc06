// The headless harness of the scene layer's tests (and of the painting editor's): a running scene under
// a director whose visible size the test sets, a manual clock that runs the director's tick in steps of
// 1/30 s (timers, actions, autorelease pool), touches injected through the engine's GL view into the real
// touch dispatcher at world points, and a recorder of the engine-side notifications. The node tree
// itself is what a test reads.
//
// Thread: main only. One harness at a time (the director is one per process).
#pragma once

#include "platform/scene/CCEGLView.h"
#include "platform/scene/CCLayer.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCObject.h"
#include "platform/scene/ccTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cocos2d {
class CCScene;
}

namespace test_support {

// The director's tick, run by hand: every test of timing is written in these ticks.
class SceneClock {
public:
    static constexpr float kTick = 1.0f / 30;
    // `ticks` ticks of the director's main loop (timers, actions, drawing when a context host exists,
    // and the autorelease pool).
    static void tick(int ticks = 1);
    // Enough ticks for `seconds` to have passed (seconds * 30, rounded to the nearest tick).
    static void runFor(float seconds);
};

// One finger (the mouse) at world points, y up, through the GL view's entry points into the director's
// touch dispatcher, so priorities, claiming and swallowing are the real ones.
class TouchInjector {
public:
    // Attaches a GL view of `width` x `height` (also the design size) to the director; the director's
    // design size goes back to what it was when the injector goes.
    TouchInjector(float width, float height);
    // Touches into `view`, which its owner (a real window) attached to the director with its design size
    // and keeps attached while the injector lives.
    explicit TouchInjector(cocos2d::CCEGLView& view);
    ~TouchInjector();
    TouchInjector(const TouchInjector&) = delete;
    TouchInjector& operator=(const TouchInjector&) = delete;

    // The part of the design the window shows (the design size stays).
    void setVisibleSize(float width, float height);
    cocos2d::CCEGLView& view() { return *m_view; }

    void began(const cocos2d::CCPoint& world, int id = 1);
    void moved(const cocos2d::CCPoint& world, int id = 1);
    void ended(const cocos2d::CCPoint& world, int id = 1);
    void cancelled(const cocos2d::CCPoint& world, int id = 1);
    // Began and ended at one point.
    void tap(const cocos2d::CCPoint& world, int id = 1);
    // Began at `from`, `steps` moves on the straight line, ended at `to`.
    void drag(const cocos2d::CCPoint& from, const cocos2d::CCPoint& to, int steps = 4, int id = 1);

private:
    void send(void (cocos2d::CCEGLView::*phase)(int, int[], float[], float[]), const cocos2d::CCPoint& world,
              int id);

    std::unique_ptr<cocos2d::CCEGLView> m_ownView; // the view the injector attached, if it did
    cocos2d::CCEGLView* m_view;
    float m_designHeight;
    cocos2d::CCSize m_previousDesign;
};

// Engine-side notifications of some names, in the order they were posted; their objects are retained
// until the recorder goes, or not kept at all for a poster that posts an object of its own stack.
class NotificationRecorder {
public:
    enum class Keep { Objects, Names };
    explicit NotificationRecorder(const std::vector<std::string>& names, Keep keep = Keep::Objects);
    ~NotificationRecorder();
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    struct Entry {
        std::string name;
        cocos2d::CCObject* object; // may be null
    };
    const std::vector<Entry>& entries() const { return m_entries; }
    size_t count(const std::string& name) const;
    // The objects posted under `name`, as T (null where the object is not a T).
    template <typename T> std::vector<T*> objects(const std::string& name) const {
        std::vector<T*> found;
        for (const Entry& entry : m_entries)
            if (entry.name == name) found.push_back(dynamic_cast<T*>(entry.object));
        return found;
    }
    // "name" or "name payload" for each entry (a boxed string's text, a boxed number's value).
    std::vector<std::string> texts() const;
    void clear();

    // Told of each entry while it is posted, with its object also when only names are kept (a test that
    // keeps one log of several sources).
    std::function<void(const Entry&)> onPosted;

private:
    class Listener;
    std::vector<std::unique_ptr<Listener>> m_listeners;
    std::vector<Entry> m_entries;
    Keep m_keep;
};

// What lies under a widget: a layer that claims every touch it is offered at its priority (one at a
// time, swallowing) and counts them, to tell which touches the widget let through.
class TouchCatcher : public cocos2d::CCLayer {
public:
    // Touches on; autoreleased. Add it to the running scene.
    static TouchCatcher* create(int priority);
    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;

    int touches = 0;
};

// A running scene with a touch injector for each test: the scene ends, the GL view is detached and the
// autorelease pool drained afterwards, so nothing leaks from one test into the next.
class SceneHarness {
public:
    SceneHarness(float width, float height);
    ~SceneHarness();
    SceneHarness(const SceneHarness&) = delete;
    SceneHarness& operator=(const SceneHarness&) = delete;

    cocos2d::CCScene* scene() const { return m_scene; }
    TouchInjector& touches() { return m_touches; }

private:
    TouchInjector m_touches;
    cocos2d::CCScene* m_scene = nullptr;
};

} // namespace test_support
