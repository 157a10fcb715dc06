// Engine-side notifications.
#include "CCNotificationCenter.h"

#include <algorithm>

namespace cocos2d {

CCNotificationCenter* CCNotificationCenter::sharedNotificationCenter() {
    static CCNotificationCenter* center = new CCNotificationCenter;
    return center;
}

void CCNotificationCenter::addObserver(CCObject* target, SEL_CallFuncO selector, const char* name,
                                       CCObject* sender) {
    // A null name registers nothing; removal, posting and counting likewise do nothing (or return
    // 0) for a null name.
    if (!name) return;
    // Compares the stored string with the C string's text, so two different pointers holding equal
    // text count as the same name.
    for (const auto& observer : m_observers)
        if (observer->target == target && observer->name == name) return;
    m_observers.push_back(std::make_shared<Observer>(Observer{target, selector, name, sender}));
}

void CCNotificationCenter::removeObserver(CCObject* target, const char* name) {
    if (!name) return;
    for (auto it = m_observers.begin(); it != m_observers.end(); ++it) {
        if ((*it)->target == target && (*it)->name == name) {
            (*it)->removed = true;
            m_observers.erase(it);
            return;
        }
    }
}

int CCNotificationCenter::removeAllObservers(CCObject* target) {
    int removed = 0;
    for (auto& observer : m_observers) {
        if (observer->target != target) continue;
        observer->removed = true;
        ++removed;
    }
    // Erases every record the loop flagged in one pass; records removed elsewhere are already gone
    // from the vector.
    m_observers.erase(std::remove_if(m_observers.begin(), m_observers.end(),
                                     [](const auto& observer) { return observer->removed; }),
                      m_observers.end());
    return removed;
}

void CCNotificationCenter::postNotification(const char* name) { postNotification(name, nullptr); }

void CCNotificationCenter::postNotification(const char* name, CCObject* object) {
    if (!name) return;
    // A copy: handlers may add and remove observers while this post is delivered.
    const std::vector<std::shared_ptr<Observer>> observers = m_observers;
    for (const auto& observer : observers) {
        // The flags are read at call time, so an observer removed by an earlier handler of this
        // same post is skipped.
        if (observer->removed || !observer->target || !observer->selector || observer->name != name) continue;
        // An observer with a sender hears only posts whose object is that sender; one without a
        // sender hears every post of its name.
        if (observer->sender && observer->sender != object) continue;
        (observer->target->*observer->selector)(object);
    }
}

int CCNotificationCenter::observerCount(const char* name) const {
    if (!name) return 0;
    // Counts only live records, because removal erases them from the vector.
    return static_cast<int>(std::count_if(m_observers.begin(), m_observers.end(),
                                          [name](const auto& observer) { return observer->name == name; }));
}

} // namespace cocos2d
