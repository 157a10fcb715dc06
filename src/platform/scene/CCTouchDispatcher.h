// The touch dispatcher: hands each touch event to the registered delegates.
//
// Targeted delegates come first, in ascending priority; among equal priorities the delegate registered
// later comes first (a child layer registers after its parent, so it sees touches before it). For each
// touch, a targeted delegate that claimed the touch at its beginning receives its moves and end; a
// swallowing delegate that claims a touch hides it from every delegate after it. Standard delegates then
// receive, in the same order, the touches no swallowing delegate took.
//
// Registrations made or withdrawn while an event is being dispatched take effect when it is done; a
// withdrawn delegate receives nothing more meanwhile. Ownership: the dispatcher holds one reference to
// each registered delegate that is a CCObject. Thread: main only.
#pragma once

#include "CCObject.h"

#include <memory>
#include <vector>

namespace cocos2d {

class CCEvent;
class CCSet;
class CCTouch;
class CCTouchDelegate;

class CCTouchDispatcher : public CCObject {
public:
    CCTouchDispatcher() = default;
    ~CCTouchDispatcher() override;

    // Registering a delegate that is already registered changes nothing.
    void addStandardDelegate(CCTouchDelegate* delegate, int priority);
    void addTargetedDelegate(CCTouchDelegate* delegate, int priority, bool swallowsTouches);
    void removeDelegate(CCTouchDelegate* delegate);
    void removeAllDelegates();
    bool isRegistered(CCTouchDelegate* delegate) const;

    void touchesBegan(CCSet* touches, CCEvent* event);
    void touchesMoved(CCSet* touches, CCEvent* event);
    void touchesEnded(CCSet* touches, CCEvent* event);
    void touchesCancelled(CCSet* touches, CCEvent* event);

private:
    enum class Phase { Began, Moved, Ended, Cancelled };
    struct Handler;
    using HandlerList = std::vector<std::shared_ptr<Handler>>;

    void add(std::shared_ptr<Handler> handler);
    void insertSorted(HandlerList& list, std::shared_ptr<Handler> handler);
    void dispatch(CCSet* touches, CCEvent* event, Phase phase);
    bool dispatchTargeted(Handler& handler, CCTouch* touch, CCEvent* event, Phase phase);
    void dispatchStandard(Handler& handler, CCSet* touches, CCEvent* event, Phase phase);
    void settle();

    HandlerList m_targeted;
    HandlerList m_standard;
    HandlerList m_pendingAdds;
    int m_dispatching = 0;
};

} // namespace cocos2d
