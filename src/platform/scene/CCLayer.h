// A layer: a node that fills the screen by default, is placed by its bottom-left corner, and can receive
// touches. With touches enabled it registers with the touch dispatcher while it runs: one touch at a time
// (targeted, swallowing) or all at once (standard), at its touch priority.
#pragma once

#include "CCNode.h"
#include "CCTouchDelegate.h"

namespace cocos2d {

enum ccTouchesMode {
    kCCTouchesAllAtOnce,
    kCCTouchesOneByOne,
};

class CCLayer : public CCNode, public CCTouchDelegate {
public:
    CCLayer();
    // Autoreleased.
    static CCLayer* create();
    // Sets the content size to the director's design size.
    bool init() override;

    // Registers this layer with the dispatcher as its mode and priority say.
    virtual void registerWithTouchDispatcher();
    virtual bool isTouchEnabled() const { return m_bTouchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual void setTouchMode(ccTouchesMode mode);
    ccTouchesMode getTouchMode() const { return m_eTouchMode; }
    virtual void setTouchPriority(int priority);
    int getTouchPriority() const { return m_nTouchPriority; }

    void onEnter() override;
    void onExit() override;

private:
    void reregister();

    bool m_bTouchEnabled = false;
    ccTouchesMode m_eTouchMode = kCCTouchesAllAtOnce;
    int m_nTouchPriority = 0;
};

} // namespace cocos2d
