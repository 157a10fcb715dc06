// Runs actions one after the other on the same target; its duration is the sum of theirs. An action of
// zero duration (a call) runs when the time reaches it, so a call placed after a move runs as the move
// ends. The sequence holds one reference to each of its actions.
#pragma once

#include "CCAction.h"

#include <cstddef>
#include <vector>

namespace cocos2d {

class CCSequence : public CCActionInterval {
public:
    ~CCSequence() override;
    // The actions up to a terminating nullptr; autoreleased (nullptr when there is none).
    static CCSequence* create(CCFiniteTimeAction* first, ...);
    static CCSequence* createWithTwoActions(CCFiniteTimeAction* first, CCFiniteTimeAction* second);

    void startWithTarget(CCNode* target) override;
    // Steps by elapsed seconds (not by progress), so an action ends exactly when its time is reached.
    void step(float dt) override;
    void update(float time) override;
    void stop() override;

private:
    static CCSequence* createFromList(const std::vector<CCFiniteTimeAction*>& actions);
    void advanceTo(float now);

    std::vector<CCFiniteTimeAction*> m_actions;
    std::size_t m_current = 0; // the action that runs now
    bool m_currentStarted = false;
    float m_currentStart = 0.0f; // when it began, in seconds from the sequence's start
};

} // namespace cocos2d
