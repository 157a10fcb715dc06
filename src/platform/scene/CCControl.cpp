// Controls and their target-action pairs.
#include "CCControl.h"

#include "CCDirector.h"
#include "CCTouch.h"
#include "CCTouchDispatcher.h"

namespace cocos2d::extension {

CCControl::CCControl() {
    // A centre anchor that is not ignored, so the control's position is its centre.
    m_bIgnoreAnchorPointForPosition = false;
    m_obAnchorPoint = CCPoint(0.5f, 0.5f);
}

bool CCControl::init() {
    CCLayer::init();
    // Zero size until a subclass lays itself out; until then no touch can fall inside it.
    setContentSize(CCSizeZero);
    setTouchEnabled(true);
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(1);
    return true;
}

void CCControl::addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                                    CCControlEvent events) {
    // A null action or an empty event mask is ignored. Duplicate registrations are kept, and each
    // one is called.
    if (!action || !events) return;
    m_invocations.push_back(Invocation{target, action, events});
}

void CCControl::sendActionsForControlEvents(CCControlEvent events) {
    // The reference is held for the whole dispatch and given back at 666.
    retain(); // an action may remove (and release) this control
    // A copy is taken, so a registration added by a handler takes effect from the next send.
    const std::vector<Invocation> invocations = m_invocations;
    // Bits are sent lowest first. Example: TouchDown | ValueChanged (0x101) calls the TouchDown
    // handlers first; a handler registered for both is called twice.
    for (unsigned bit = 0; bit < 32; ++bit) {
        const CCControlEvent event = 1u << bit;
        if (!(events & event)) continue;
        for (const Invocation& invocation : invocations)
            if ((invocation.events & event) && invocation.target)
                (invocation.target->*invocation.action)(this, event);
    }
    release();
}

bool CCControl::isTouchInside(CCTouch* touch) const {
    // boundingBox is in the parent's space, so the touch is converted into that space; with no
    // parent, the touch location is used as it is.
    const CCPoint location = m_pParent ? m_pParent->convertTouchToNodeSpace(touch) : touch->getLocation();
    return boundingBox().containsPoint(location);
}

bool CCControl::hasVisibleParents() const {
    for (const CCNode* parent = m_pParent; parent; parent = parent->getParent())
        if (!parent->isVisible()) return false;
    return true;
}

void CCControl::registerWithTouchDispatcher() {
    // Swallowing is on (true), so a touch this control claims is not offered to lower-priority
    // targeted delegates.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

} // namespace cocos2d::extension
