// The scheduler: timers that call a selector of a target object on the director's ticks.
//
// A timer first fires once `delay` seconds have passed (or `interval` when there is no delay), then every
// `interval` seconds, at most once per tick, `repeat + 1` times in all (forever with kCCRepeatForever).
// The first tick after scheduling counts its whole step; a timer that fired counts from zero again. The
// selector receives the seconds since the timer last fired (or was scheduled). Timers of a paused target
// do not advance. Scheduling a selector that is already scheduled for the target only changes its
// interval: the time it has counted, its repeat count and its delay stay. Unscheduling takes effect at
// once, also from inside a tick.
//
// Time is counted in double precision and a timer within a microsecond of its due time fires, so that
// n ticks of 1/30 s reach a due time of n/30 s whatever the rounding of the float steps.
//
// Ownership: the scheduler holds one reference to each target while it has a timer. Thread: main only.
#pragma once

#include "CCObject.h"

#include <climits>
#include <map>
#include <memory>
#include <vector>

namespace cocos2d {

inline constexpr unsigned kCCRepeatForever = UINT_MAX - 1;

class CCScheduler : public CCObject {
public:
    CCScheduler() = default;
    ~CCScheduler() override;

    // Advances every timer of an unpaused target by `dt` seconds and fires those that are due.
    void update(float dt);

    // `paused` applies when the target has no timer yet; a target with timers keeps its state. A selector
    // already scheduled for the target keeps its timer and takes only the new interval.
    void scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval, unsigned repeat,
                          float delay, bool paused);
    // Repeats forever without delay.
    void scheduleSelector(SEL_SCHEDULE selector, CCObject* target, float interval, bool paused);
    void unscheduleSelector(SEL_SCHEDULE selector, CCObject* target);
    void unscheduleAllForTarget(CCObject* target);
    void unscheduleAll();
    bool isScheduled(SEL_SCHEDULE selector, CCObject* target) const;

    void pauseTarget(CCObject* target);
    void resumeTarget(CCObject* target);
    bool isTargetPaused(CCObject* target) const;

private:
    struct Timer {
        CCObject* target;
        SEL_SCHEDULE selector;
        double interval;
        double delay;
        unsigned repeat;
        unsigned timesExecuted = 0;
        double elapsed = 0.0;
        bool useDelay;
        bool alive = true;
    };

    void fire(Timer& timer);
    Timer* find(SEL_SCHEDULE selector, CCObject* target) const;
    void kill(Timer& timer);
    void purge();

    // In scheduling order; dead timers stay until no tick is running, so a tick's loop stays valid.
    std::vector<std::unique_ptr<Timer>> m_timers;
    // Targets with live timers and whether they are paused.
    std::map<CCObject*, bool> m_paused;
    int m_updating = 0;
};

} // namespace cocos2d
