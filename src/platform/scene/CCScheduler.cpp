// Timers of the director's tick.
#include "CCScheduler.h"

#include <algorithm>

namespace cocos2d {

namespace {
// How early a timer may fire: float ticks that add up to its due time in exact arithmetic.
constexpr double kDueSlack = 1e-6;
} // namespace

CCScheduler::~CCScheduler() { unscheduleAll(); }

void CCScheduler::update(float dt) {
    ++m_updating;
    // Timers scheduled during this tick start with the next one.
    const size_t count = m_timers.size();
    for (size_t i = 0; i < count; ++i) {
        Timer& timer = *m_timers[i];
        if (!timer.alive || isTargetPaused(timer.target)) continue;
        timer.elapsed += dt;
        const double due = timer.useDelay ? timer.delay : timer.interval;
        if (timer.elapsed + kDueSlack >= due) fire(timer);
    }
    --m_updating;
    purge();
}

// The timer is retired before its selector runs, so the selector may schedule itself again.
void CCScheduler::fire(Timer& timer) {
    const auto dt = static_cast<float>(timer.elapsed);
    timer.elapsed = 0.0;
    timer.useDelay = false;
    ++timer.timesExecuted;
    if (timer.repeat != kCCRepeatForever && timer.timesExecuted > timer.repeat) kill(timer);
    // The timer's own reference keeps the target alive until the next purge, whatever the selector does.
    (timer.target->*timer.selector)(dt);
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval, unsigned repeat,
                                   float delay, bool paused) {
    if (!selector || !target) return;
    if (Timer* scheduled = find(selector, target)) {
        scheduled->interval = std::max(interval, 0.0f);
        return;
    }
    auto timer = std::make_unique<Timer>();
    timer->target = target;
    timer->selector = selector;
    timer->interval = std::max(interval, 0.0f);
    timer->delay = std::max(delay, 0.0f);
    timer->repeat = repeat;
    timer->useDelay = delay > 0.0f;
    target->retain();
    m_paused.emplace(target, paused); // keeps the state of a target that already has timers
    m_timers.push_back(std::move(timer));
    purge();
}

void CCScheduler::scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval, bool paused) {
    scheduleSelector(selector, target, interval, kCCRepeatForever, 0.0f, paused);
}

void CCScheduler::unscheduleSelector(SEL_SCHEDULE selector, CCObject* target) {
    if (Timer* timer = find(selector, target)) kill(*timer);
    purge();
}

void CCScheduler::unscheduleAllForTarget(CCObject* target) {
    for (auto& timer : m_timers)
        if (timer->alive && timer->target == target) kill(*timer);
    purge();
}

void CCScheduler::unscheduleAll() {
    for (auto& timer : m_timers)
        if (timer->alive) kill(*timer);
    purge();
}

bool CCScheduler::isScheduled(SEL_SCHEDULE selector, CCObject* target) const {
    return find(selector, target) != nullptr;
}

void CCScheduler::pauseTarget(CCObject* target) {
    auto it = m_paused.find(target);
    if (it != m_paused.end()) it->second = true;
}

void CCScheduler::resumeTarget(CCObject* target) {
    auto it = m_paused.find(target);
    if (it != m_paused.end()) it->second = false;
}

bool CCScheduler::isTargetPaused(CCObject* target) const {
    auto it = m_paused.find(target);
    return it != m_paused.end() && it->second;
}

CCScheduler::Timer* CCScheduler::find(SEL_SCHEDULE selector, CCObject* target) const {
    for (const auto& timer : m_timers)
        if (timer->alive && timer->target == target && timer->selector == selector) return timer.get();
    return nullptr;
}

void CCScheduler::kill(Timer& timer) { timer.alive = false; }

// Drops dead timers and releases their targets, once no tick is iterating. Releasing may delete a target
// whose destructor unschedules again, so the list is settled before any release.
void CCScheduler::purge() {
    if (m_updating) return;
    std::vector<CCObject*> released;
    auto dead =
        std::stable_partition(m_timers.begin(), m_timers.end(), [](const auto& t) { return t->alive; });
    for (auto it = dead; it != m_timers.end(); ++it) released.push_back((*it)->target);
    m_timers.erase(dead, m_timers.end());
    for (CCObject* target : released) {
        const bool stillTimed = std::any_of(m_timers.begin(), m_timers.end(),
                                            [target](const auto& t) { return t->target == target; });
        if (!stillTimed) m_paused.erase(target);
    }
    for (CCObject* target : released) target->release();
}

} // namespace cocos2d
