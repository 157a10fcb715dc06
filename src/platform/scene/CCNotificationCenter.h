// The engine-side notification centre: named notifications delivered at once (before postNotification
// returns), on the posting thread, to the observers of that name in the order they registered.
//
// An observer is a target, a selector taking the posted object, a name and an optional sender: with a
// sender it hears only posts of that object. An observer without a target is kept but never called. One
// target registers a name once: a second registration of the same target and name (whatever its selector
// or sender) is ignored, as on the program's platform centre (ui::NotificationCenter); after its removal
// it may register again. Observers added while a notification
// is being delivered hear the next one; observers removed meanwhile hear nothing more, so a handler may
// remove (and delete) other observers safely.
//
// Ownership: targets and senders are not retained; a target removes itself before it goes. Thread: main.
#pragma once

#include "CCObject.h"

#include <memory>
#include <string>
#include <vector>

namespace cocos2d {

class CCNotificationCenter : public CCObject {
public:
    static CCNotificationCenter* sharedNotificationCenter();

    void addObserver(CCObject* target, SEL_CallFuncO selector, const char* name, CCObject* sender);
    // The target's observer of `name`.
    void removeObserver(CCObject* target, const char* name);
    // Every observer of the target; returns how many were removed.
    int removeAllObservers(CCObject* target);
    void postNotification(const char* name);
    void postNotification(const char* name, CCObject* object);
    // Observers registered under `name` (targets or not).
    int observerCount(const char* name) const;

private:
    struct Observer {
        CCObject* target;
        SEL_CallFuncO selector;
        std::string name;
        CCObject* sender;
        bool removed = false;
    };

    std::vector<std::shared_ptr<Observer>> m_observers;
};

} // namespace cocos2d
