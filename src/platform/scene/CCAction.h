// The bases of actions: changes of a node spread over the director's ticks (moves, blinks, sequences,
// calls). The action manager starts an action on its target, steps it once per tick with the seconds
// elapsed, and drops it when it is done.
//
// CCAction is the interface; CCFiniteTimeAction adds a duration; CCActionInterval turns elapsed time into
// progress 0..1 for update(); CCActionInstant does its whole work in one step. Ownership: actions are
// reference counted; the action manager holds one reference to each running action. Thread: main only.
#pragma once

#include "CCObject.h"

namespace cocos2d {

class CCNode;

inline constexpr int kCCActionTagInvalid = -1;

class CCAction : public CCObject {
public:
    // Called by the action manager before the first step. The target is not owned.
    virtual void startWithTarget(CCNode* target) { m_pTarget = target; }
    // Called when the action is done (not when it is removed early).
    virtual void stop() { m_pTarget = nullptr; }
    virtual bool isDone() const { return true; }
    // One tick of `dt` seconds.
    virtual void step(float dt) = 0;
    // Progress 0..1.
    virtual void update(float time) { (void)time; }

    int getTag() const { return m_nTag; }
    void setTag(int tag) { m_nTag = tag; }

protected:
    CCNode* m_pTarget = nullptr;
    int m_nTag = kCCActionTagInvalid;
};

class CCFiniteTimeAction : public CCAction {
public:
    float getDuration() const { return m_fDuration; }

protected:
    float m_fDuration = 0.0f;
};

// Float ticks of 1/30 s add up to a duration of n/30 s only within rounding: an action whose elapsed
// time is this close to its end counts as ended, so that it ends on the tick that reaches it.
inline constexpr float kCCActionTimeSlack = 1e-5f;

class CCActionInterval : public CCFiniteTimeAction {
public:
    bool initWithDuration(float duration);
    void startWithTarget(CCNode* target) override;
    bool isDone() const override { return m_elapsed >= m_fDuration; }
    void step(float dt) override;
    float getElapsed() const { return m_elapsed; }

protected:
    float m_elapsed = 0.0f;
};

class CCActionInstant : public CCFiniteTimeAction {
public:
    void startWithTarget(CCNode* target) override;
    bool isDone() const override { return m_done; }
    void step(float dt) override;

private:
    bool m_done = false;
};

} // namespace cocos2d
