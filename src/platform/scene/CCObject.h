// The reference-counted base of the scene layer's objects, and the member-function "selectors" through
// which the scheduler, actions, notifications and controls call back into them.
//
// Ownership: an object starts with one reference, owned by whoever made it with `new`. retain() adds one,
// release() drops one and deletes the object at zero. autorelease() hands one reference to the
// autorelease pool, which releases it when the director drains the pool after the current tick; the
// create() functions of the scene layer return such objects. Containers (a node's children, sets,
// dictionaries) retain what they hold. Thread: the main thread only.
#pragma once

namespace cocos2d {

class CCObject {
public:
    CCObject() = default;
    virtual ~CCObject();
    CCObject(const CCObject&) = delete;
    CCObject& operator=(const CCObject&) = delete;

    void retain();
    // Deletes the object when its last reference goes.
    void release();
    // Releases the object once when the pool is next drained; returns this.
    CCObject* autorelease();
    unsigned retainCount() const { return m_uReference; }
    bool isSingleReference() const { return m_uReference == 1; }

private:
    friend class CCPoolManager;

    unsigned m_uReference = 1;
    // How many times the object waits in the pool; an object must not be freed while it waits.
    unsigned m_uAutoReleaseCount = 0;
};

class CCNode;

// Selectors: member functions of any CCObject subclass, cast to the base's member-pointer types by the
// macros below (the subclass must have CCObject as a single, non-virtual base).
typedef void (CCObject::*SEL_SCHEDULE)(float);
typedef void (CCObject::*SEL_CallFunc)();
typedef void (CCObject::*SEL_CallFuncN)(CCNode*);
typedef void (CCObject::*SEL_CallFuncO)(CCObject*);

} // namespace cocos2d

#define schedule_selector(_SELECTOR) static_cast<cocos2d::SEL_SCHEDULE>(&_SELECTOR)
#define callfunc_selector(_SELECTOR) static_cast<cocos2d::SEL_CallFunc>(&_SELECTOR)
#define callfuncN_selector(_SELECTOR) static_cast<cocos2d::SEL_CallFuncN>(&_SELECTOR)
#define callfuncO_selector(_SELECTOR) static_cast<cocos2d::SEL_CallFuncO>(&_SELECTOR)

// Release or retain a pointer that may be null; CC_SAFE_RELEASE_NULL also clears it.
#define CC_SAFE_RELEASE(p)                                                                                   \
    do {                                                                                                     \
        if (p) (p)->release();                                                                               \
    } while (0)
#define CC_SAFE_RELEASE_NULL(p)                                                                              \
    do {                                                                                                     \
        if (p) {                                                                                             \
            (p)->release();                                                                                  \
            (p) = nullptr;                                                                                   \
        }                                                                                                    \
    } while (0)
#define CC_SAFE_RETAIN(p)                                                                                    \
    do {                                                                                                     \
        if (p) (p)->retain();                                                                                \
    } while (0)
