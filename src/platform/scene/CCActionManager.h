// Runs the actions of every node: one step per tick for each action of an unpaused target, in the order
// the actions were added; a finished action is stopped and dropped.
//
// Ownership: the manager holds one reference to each action and to each target that has actions, so a
// callback inside an action may remove or release its own node safely. Thread: main only.
#pragma once

#include "CCObject.h"

#include <memory>
#include <vector>

namespace cocos2d {

class CCAction;
class CCNode;

class CCActionManager : public CCObject {
public:
    CCActionManager() = default;
    ~CCActionManager() override;

    // Starts `action` on `target`. `paused` applies when the target has no action yet.
    void addAction(CCAction* action, CCNode* target, bool paused);
    // Removal does not stop the action; it simply no longer runs.
    void removeAction(CCAction* action);
    void removeActionByTag(int tag, CCNode* target);
    void removeAllActionsFromTarget(CCNode* target);
    void removeAllActions();
    CCAction* getActionByTag(int tag, CCNode* target) const;
    unsigned numberOfRunningActionsInTarget(CCNode* target) const;

    void pauseTarget(CCNode* target);
    void resumeTarget(CCNode* target);

    void update(float dt);

private:
    struct Element {
        CCNode* target;
        bool paused;
        std::vector<CCAction*> actions; // null where an action was removed during a tick
    };

    Element* find(CCNode* target) const;
    void dropSlot(Element& element, size_t index);
    void purge();

    std::vector<std::unique_ptr<Element>> m_elements;
    std::vector<CCObject*> m_pendingReleases;
    int m_updating = 0;
};

} // namespace cocos2d
