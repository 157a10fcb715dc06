// Touch dispatch.
#include "CCTouchDispatcher.h"

#include "CCSet.h"
#include "CCTouch.h"
#include "CCTouchDelegate.h"

#include <algorithm>

namespace cocos2d {

// One registration. It is shared, so dispatch's copy of the lists keeps it alive even after settle
// erases it from them.
struct CCTouchDispatcher::Handler {
    Handler(CCTouchDelegate* d, int p, bool t, bool s) : delegate(d), priority(p), targeted(t), swallows(s) {}

    CCTouchDelegate* delegate;
    int priority;
    bool targeted;
    bool swallows;
    // A withdrawn handler is skipped by dispatch, and settle erases it later.
    bool removed = false;
    CCSet claimed; // touches this targeted delegate claimed and that have not ended
};

namespace {

// Delegates that are not CCObjects are neither retained nor released.
CCObject* AsObject(CCTouchDelegate* delegate) { return dynamic_cast<CCObject*>(delegate); }

} // namespace

CCTouchDispatcher::~CCTouchDispatcher() { removeAllDelegates(); }

void CCTouchDispatcher::addStandardDelegate(CCTouchDelegate* delegate, int priority) {
    add(std::make_shared<Handler>(delegate, priority, false, false));
}

void CCTouchDispatcher::addTargetedDelegate(CCTouchDelegate* delegate, int priority, bool swallowsTouches) {
    add(std::make_shared<Handler>(delegate, priority, true, swallowsTouches));
}

void CCTouchDispatcher::add(std::shared_ptr<Handler> handler) {
    // A null delegate, or one registered and not withdrawn (pending adds included), is ignored and
    // gets no retain. A withdrawn delegate can be added again as a new handler.
    if (!handler->delegate || isRegistered(handler->delegate)) return;
    // The delegate is retained here, even while pending; settle releases it once it is withdrawn.
    if (CCObject* object = AsObject(handler->delegate)) object->retain();
    if (m_dispatching) {
        m_pendingAdds.push_back(std::move(handler));
        return;
    }
    HandlerList& list = handler->targeted ? m_targeted : m_standard;
    insertSorted(list, std::move(handler));
}

// Before the first handler of the same or a higher priority: the latest of a priority comes first.
void CCTouchDispatcher::insertSorted(HandlerList& list, std::shared_ptr<Handler> handler) {
    // For example, with priorities [-10, 0, 0, 5], a new handler of priority 0 goes in at index 1,
    // ahead of both existing 0s.
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&](const auto& other) { return other->priority >= handler->priority; });
    list.insert(at, std::move(handler));
}

void CCTouchDispatcher::removeDelegate(CCTouchDelegate* delegate) {
    // Handlers are only marked here; settle erases them, and does nothing while a dispatch runs.
    for (HandlerList* list : {&m_targeted, &m_standard, &m_pendingAdds})
        for (auto& handler : *list)
            if (handler->delegate == delegate) handler->removed = true;
    settle();
}

void CCTouchDispatcher::removeAllDelegates() {
    for (HandlerList* list : {&m_targeted, &m_standard, &m_pendingAdds})
        for (auto& handler : *list) handler->removed = true;
    settle();
}

bool CCTouchDispatcher::isRegistered(CCTouchDelegate* delegate) const {
    for (const HandlerList* list : {&m_targeted, &m_standard, &m_pendingAdds})
        for (const auto& handler : *list)
            if (handler->delegate == delegate && !handler->removed) return true;
    return false;
}

void CCTouchDispatcher::touchesBegan(CCSet* touches, CCEvent* event) {
    dispatch(touches, event, Phase::Began);
}

void CCTouchDispatcher::touchesMoved(CCSet* touches, CCEvent* event) {
    dispatch(touches, event, Phase::Moved);
}

void CCTouchDispatcher::touchesEnded(CCSet* touches, CCEvent* event) {
    dispatch(touches, event, Phase::Ended);
}

void CCTouchDispatcher::touchesCancelled(CCSet* touches, CCEvent* event) {
    dispatch(touches, event, Phase::Cancelled);
}

void CCTouchDispatcher::dispatch(CCSet* touches, CCEvent* event, Phase phase) {
    // An empty or null set gives no callbacks and no settle.
    if (!touches || touches->count() == 0) return;
    // A counter rather than a flag, so a dispatch started from inside a handler leaves settling to
    // the outermost one.
    ++m_dispatching;
    // The lists are copied: handlers stay alive (and in order) whatever the delegates register meanwhile.
    const HandlerList targeted = m_targeted;
    const HandlerList standard = m_standard;
    // The standard delegates receive this copy, which loses each swallowed touch; it is released
    // at the end.
    CCSet* remaining = touches->mutableCopy();
    // The loop walks a snapshot, so changes to the sets during the loop cannot disturb it.
    std::vector<CCObject*> members(touches->begin(), touches->end());
    for (CCObject* member : members) {
        auto* touch = static_cast<CCTouch*>(member);
        for (const auto& handler : targeted) {
            if (handler->removed) continue;
            // A claim by a non-swallowing handler lets the touch go on to later handlers. A
            // swallowing claim stops here and keeps the touch from the standard delegates.
            if (dispatchTargeted(*handler, touch, event, phase) && handler->swallows) {
                remaining->removeObject(touch);
                break;
            }
        }
    }
    // Standard delegates are called only when at least one touch is left unswallowed.
    if (remaining->count() > 0)
        for (const auto& handler : standard)
            if (!handler->removed) dispatchStandard(*handler, remaining, event, phase);
    remaining->release();
    --m_dispatching;
    // This runs after the counter drops, so the outermost dispatch applies the deferred changes.
    settle();
}

// True when the handler owns the touch (claimed it now or at its beginning).
bool CCTouchDispatcher::dispatchTargeted(Handler& handler, CCTouch* touch, CCEvent* event, Phase phase) {
    CCTouchDelegate* delegate = handler.delegate;
    if (phase == Phase::Began) {
        // Only a true answer from ccTouchBegan claims the touch for its later phases.
        if (!delegate->ccTouchBegan(touch, event)) return false;
        handler.claimed.addObject(touch);
        return true;
    }
    // A touch this handler never claimed goes on to the other handlers.
    if (!handler.claimed.containsObject(touch)) return false;
    if (phase == Phase::Moved) {
        delegate->ccTouchMoved(touch, event);
        return true;
    }
    touch->retain(); // the touch leaves the claimed set before the delegate hears of it
    handler.claimed.removeObject(touch);
    if (phase == Phase::Ended)
        delegate->ccTouchEnded(touch, event);
    else
        delegate->ccTouchCancelled(touch, event);
    touch->release();
    return true;
}

void CCTouchDispatcher::dispatchStandard(Handler& handler, CCSet* touches, CCEvent* event, Phase phase) {
    switch (phase) {
    case Phase::Began:
        handler.delegate->ccTouchesBegan(touches, event);
        break;
    case Phase::Moved:
        handler.delegate->ccTouchesMoved(touches, event);
        break;
    case Phase::Ended:
        handler.delegate->ccTouchesEnded(touches, event);
        break;
    case Phase::Cancelled:
        handler.delegate->ccTouchesCancelled(touches, event);
        break;
    }
}

// Outside a dispatch: withdrawn handlers leave the lists, pending ones join them in the order they came,
// then the withdrawn delegates are released (which may delete them, and they may come back here).
void CCTouchDispatcher::settle() {
    // Changes made during a dispatch wait until the counter returns to zero.
    if (m_dispatching) return;
    std::vector<CCObject*> releases;
    for (HandlerList* list : {&m_targeted, &m_standard, &m_pendingAdds}) {
        for (const auto& handler : *list)
            if (handler->removed)
                if (CCObject* object = AsObject(handler->delegate)) releases.push_back(object);
        list->erase(std::remove_if(list->begin(), list->end(), [](const auto& h) { return h->removed; }),
                    list->end());
    }
    HandlerList pending;
    // The pending list is emptied before any release, so a delegate that registers again during a
    // release goes straight into the sorted lists.
    pending.swap(m_pendingAdds);
    for (auto& handler : pending) {
        HandlerList& list = handler->targeted ? m_targeted : m_standard;
        insertSorted(list, std::move(handler));
    }
    // Releases come last, once the lists are consistent.
    for (CCObject* object : releases) object->release();
}

} // namespace cocos2d
