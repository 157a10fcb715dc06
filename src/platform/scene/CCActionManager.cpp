// The action manager.
#include "CCActionManager.h"

#include "CCAction.h"
#include "CCNode.h"

#include <algorithm>

namespace cocos2d {

CCActionManager::~CCActionManager() { removeAllActions(); }

void CCActionManager::addAction(CCAction* action, CCNode* target, bool paused) {
    // A null action or target is ignored, with no references taken.
    if (!action || !target) return;
    Element* element = find(target);
    if (!element) {
        // The first action for a target creates its element, so `paused` applies only then; the
        // target's reference is taken once per element and given back in purge when the element
        // runs out of actions.
        m_elements.push_back(std::make_unique<Element>(Element{target, paused, {}}));
        element = m_elements.back().get();
        target->retain();
    }
    // The manager's own reference to the action; it is released later through dropSlot and purge.
    action->retain();
    element->actions.push_back(action);
    action->startWithTarget(target);
}

void CCActionManager::removeAction(CCAction* action) {
    for (auto& element : m_elements) {
        auto& actions = element->actions;
        const auto it = std::find(actions.begin(), actions.end(), action);
        if (it != actions.end()) {
            // Only the first slot that holds the action is cleared, even if the same action was
            // added twice.
            dropSlot(*element, static_cast<size_t>(it - actions.begin()));
            break;
        }
    }
    // During a tick purge returns at once, so the null slot stays and update's indices stay valid;
    // the list is settled after the tick.
    purge();
}

void CCActionManager::removeActionByTag(int tag, CCNode* target) {
    // Removes only the first action with that tag on the target.
    if (CCAction* action = getActionByTag(tag, target)) removeAction(action);
}

void CCActionManager::removeAllActionsFromTarget(CCNode* target) {
    if (Element* element = find(target))
        for (size_t i = 0; i < element->actions.size(); ++i) dropSlot(*element, i);
    purge();
}

void CCActionManager::removeAllActions() {
    for (auto& element : m_elements)
        for (size_t i = 0; i < element->actions.size(); ++i) dropSlot(*element, i);
    purge();
}

CCAction* CCActionManager::getActionByTag(int tag, CCNode* target) const {
    if (const Element* element = find(target))
        for (CCAction* action : element->actions)
            if (action && action->getTag() == tag) return action;
    return nullptr;
}

unsigned CCActionManager::numberOfRunningActionsInTarget(CCNode* target) const {
    const Element* element = find(target);
    if (!element) return 0;
    return static_cast<unsigned>(std::count_if(element->actions.begin(), element->actions.end(),
                                               [](CCAction* a) { return a != nullptr; }));
}

void CCActionManager::pauseTarget(CCNode* target) {
    if (Element* element = find(target)) element->paused = true;
}

void CCActionManager::resumeTarget(CCNode* target) {
    if (Element* element = find(target)) element->paused = false;
}

void CCActionManager::update(float dt) {
    ++m_updating;
    // The element count is taken once, so a target that gets its first action during this tick is
    // first stepped on the next tick. Elements are heap objects, so `element` stays valid if
    // m_elements grows.
    const size_t elementCount = m_elements.size();
    for (size_t e = 0; e < elementCount; ++e) {
        Element& element = *m_elements[e];
        // The size is read again on each pass, so an action added to this target during the tick
        // is stepped in this same tick.
        for (size_t i = 0; i < element.actions.size(); ++i) {
            // Checked before each action, so pausing the target from a callback stops its
            // remaining actions for this tick.
            if (element.paused) break;
            CCAction* action = element.actions[i];
            if (!action) continue;
            action->retain(); // a callback inside may remove it
            action->step(dt);
            // An action removed during its own step is neither stopped nor dropped again, because
            // its slot is already null.
            if (action->isDone() && element.actions[i] == action) {
                action->stop();
                // stop() may itself remove the action, so the slot is checked again before
                // dropping it.
                if (element.actions[i] == action) dropSlot(element, i);
            }
            action->release();
        }
    }
    --m_updating;
    purge();
}

CCActionManager::Element* CCActionManager::find(CCNode* target) const {
    for (const auto& element : m_elements)
        if (element->target == target) return element.get();
    return nullptr;
}

void CCActionManager::dropSlot(Element& element, size_t index) {
    // A slot that is already null is skipped, so removing the same action twice queues only one
    // release.
    if (!element.actions[index]) return;
    // The release is deferred to purge, so an action that is still being stepped in update is not
    // deleted under it.
    m_pendingReleases.push_back(element.actions[index]);
    element.actions[index] = nullptr;
}

// Settles the lists, then releases dropped actions and targets left without actions; a release may
// delete a node whose destructor comes back here.
void CCActionManager::purge() {
    if (m_updating) return;
    std::vector<CCObject*> releases;
    // The pending list is swapped out first, so a call that comes back here during the releases
    // below starts from a new, empty pending list.
    releases.swap(m_pendingReleases);
    for (auto& element : m_elements) {
        auto& actions = element->actions;
        actions.erase(std::remove(actions.begin(), actions.end(), nullptr), actions.end());
    }
    // stable_partition keeps targets that still have actions in their original order, which is the
    // order update steps them in.
    auto empty = std::stable_partition(m_elements.begin(), m_elements.end(),
                                       [](const auto& element) { return !element->actions.empty(); });
    // Each target's release matches the single retain taken in addAction when its element was
    // created.
    for (auto it = empty; it != m_elements.end(); ++it) releases.push_back((*it)->target);
    m_elements.erase(empty, m_elements.end());
    for (CCObject* object : releases) object->release();
}

} // namespace cocos2d
