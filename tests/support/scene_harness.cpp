// The scene harness (see scene_harness.h).
#include "scene_harness.h"

#include "platform/scene/CCBool.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCPoolManager.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCString.h"

#include <cmath>

using namespace cocos2d;

namespace test_support {

// Each tick runs one frame of the director with the fixed step kTick.
void SceneClock::tick(int ticks) {
    for (int i = 0; i < ticks; ++i) CCDirector::sharedDirector()->mainLoop(kTick);
}

// Rounded to the nearest whole tick, e.g. seconds worth 2.6 steps run 3 ticks, and 2.4 steps run
// 2.
void SceneClock::runFor(float seconds) { tick(static_cast<int>(std::lround(seconds / kTick))); }

// Owns a new view whose frame and design size are equal, so design points map one to one onto the
// frame. The director's previous size is kept for the destructor.
TouchInjector::TouchInjector(float width, float height)
    : m_ownView(std::make_unique<CCEGLView>()), m_view(m_ownView.get()), m_designHeight(height),
      m_previousDesign(CCDirector::sharedDirector()->getWinSize()) {
    m_view->setFrameSize(width, height);
    CCDirector::sharedDirector()->setOpenGLView(m_view);
    m_view->setDesignResolutionSize(width, height, kResolutionNoBorder);
}

// Borrows the caller's view: m_ownView stays empty, so the destructor leaves the director alone.
TouchInjector::TouchInjector(CCEGLView& view)
    : m_view(&view), m_designHeight(view.getDesignResolutionSize().height),
      m_previousDesign(CCDirector::sharedDirector()->getWinSize()) {}

TouchInjector::~TouchInjector() {
    if (!m_ownView) return;
    CCDirector* director = CCDirector::sharedDirector();
    // The view is detached only if the director still uses it, and the earlier design size comes
    // back.
    if (director->getOpenGLView() == m_view) director->setOpenGLView(nullptr);
    director->setDesignResolutionSize(m_previousDesign.width, m_previousDesign.height);
}

// Only the frame changes; the design size stays, so touches are still given in design points.
void TouchInjector::setVisibleSize(float width, float height) { m_view->setFrameSize(width, height); }

// The view takes points counted from its top; the design keeps its height.
void TouchInjector::send(void (CCEGLView::*phase)(int, int[], float[], float[]), const CCPoint& world,
                         int id) {
    // Flips y, e.g. world y 10 with a design height of 480 becomes 470.
    float x = world.x, y = m_designHeight - world.y;
    (m_view->*phase)(1, &id, &x, &y);
}

void TouchInjector::began(const CCPoint& world, int id) { send(&CCEGLView::handleTouchesBegin, world, id); }
void TouchInjector::moved(const CCPoint& world, int id) { send(&CCEGLView::handleTouchesMove, world, id); }
void TouchInjector::ended(const CCPoint& world, int id) { send(&CCEGLView::handleTouchesEnd, world, id); }
void TouchInjector::cancelled(const CCPoint& world, int id) {
    send(&CCEGLView::handleTouchesCancel, world, id);
}

// Begins and ends at the same point with no move in between.
void TouchInjector::tap(const CCPoint& world, int id) {
    began(world, id);
    ended(world, id);
}

// Moves in `steps` equal parts with the last one at `to`, e.g. (0,0) to (30,0) in 3 steps moves to
// 10, 20 and 30. Steps of zero send no move.
void TouchInjector::drag(const CCPoint& from, const CCPoint& to, int steps, int id) {
    began(from, id);
    for (int i = 1; i <= steps; ++i)
        moved(CCPoint(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps), id);
    ended(to, id);
}

// One listener per recorded name, registered with the notification center for as long as it lives.
class NotificationRecorder::Listener : public CCObject {
public:
    Listener(NotificationRecorder* owner, std::string name) : m_owner(owner), m_name(std::move(name)) {
        CCNotificationCenter::sharedNotificationCenter()->addObserver(
            this, callfuncO_selector(Listener::heard), m_name.c_str(), nullptr);
    }
    ~Listener() override {
        CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, m_name.c_str());
    }
    void heard(CCObject* object) {
        Entry entry{m_name, object};
        // onPosted sees the object before it is dropped or retained. With Keep::Names it is not
        // kept; otherwise it is retained until clear() releases it.
        if (m_owner->onPosted) m_owner->onPosted(entry);
        if (m_owner->m_keep == Keep::Names)
            entry.object = nullptr;
        else if (object)
            object->retain();
        m_owner->m_entries.push_back(entry);
    }

private:
    NotificationRecorder* m_owner;
    std::string m_name;
};

NotificationRecorder::NotificationRecorder(const std::vector<std::string>& names, Keep keep) : m_keep(keep) {
    for (const std::string& name : names) m_listeners.push_back(std::make_unique<Listener>(this, name));
}

NotificationRecorder::~NotificationRecorder() {
    // Listeners go first, so nothing is recorded while clear() releases the kept objects.
    m_listeners.clear();
    clear();
}

size_t NotificationRecorder::count(const std::string& name) const {
    size_t n = 0;
    for (const Entry& entry : m_entries) n += entry.name == name;
    return n;
}

// Each entry gives its name, plus the value of a string, integer, float or bool object, e.g.
// "score 3". Floats print with six decimals, as "1.500000".
std::vector<std::string> NotificationRecorder::texts() const {
    std::vector<std::string> out;
    for (const Entry& entry : m_entries) {
        std::string text = entry.name;
        if (auto* string = dynamic_cast<CCString*>(entry.object))
            text += std::string(" ") + string->getCString();
        else if (auto* integer = dynamic_cast<CCInteger*>(entry.object))
            text += " " + std::to_string(integer->getValue());
        else if (auto* number = dynamic_cast<CCFloat*>(entry.object))
            text += " " + std::to_string(number->getValue());
        else if (auto* flag = dynamic_cast<CCBool*>(entry.object))
            text += flag->getValue() ? " true" : " false";
        out.push_back(text);
    }
    return out;
}

void NotificationRecorder::clear() {
    for (Entry& entry : m_entries)
        if (entry.object) entry.object->release();
    m_entries.clear();
}

// Autoreleased: the scene that adds the catcher owns it, and the pool frees it otherwise.
TouchCatcher* TouchCatcher::create(int priority) {
    auto* layer = new TouchCatcher;
    layer->init();
    layer->setTouchMode(kCCTouchesOneByOne);
    layer->setTouchPriority(priority);
    layer->setTouchEnabled(true);
    layer->autorelease();
    return layer;
}

// Counts each touch that begins; returning true claims it, so its later phases come here.
bool TouchCatcher::ccTouchBegan(CCTouch*, CCEvent*) {
    ++touches;
    return true;
}

SceneHarness::SceneHarness(float width, float height) : m_touches(width, height) {
    m_scene = CCScene::create();
    CCDirector::sharedDirector()->runWithScene(m_scene);
}

// Clearing the running scene and draining the pool frees what the test made before the next test
// builds its own.
SceneHarness::~SceneHarness() {
    CCDirector::sharedDirector()->runWithScene(nullptr);
    CCPoolManager::sharedPoolManager()->drain();
}

} // namespace test_support
