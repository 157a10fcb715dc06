// What receives touches from the touch dispatcher. A targeted delegate gets one touch at a time and
// claims it by answering true to ccTouchBegan; it then receives that touch's moves and its end. A
// standard delegate gets, all at once, the touches of an event that no swallowing targeted delegate
// claimed. Every handler does nothing by default.
#pragma once

namespace cocos2d {

class CCEvent;
class CCSet;
class CCTouch;

class CCTouchDelegate {
public:
    virtual bool ccTouchBegan(CCTouch* touch, CCEvent* event) {
        (void)touch;
        (void)event;
        return false;
    }
    virtual void ccTouchMoved(CCTouch* touch, CCEvent* event) {
        (void)touch;
        (void)event;
    }
    virtual void ccTouchEnded(CCTouch* touch, CCEvent* event) {
        (void)touch;
        (void)event;
    }
    virtual void ccTouchCancelled(CCTouch* touch, CCEvent* event) {
        (void)touch;
        (void)event;
    }

    virtual void ccTouchesBegan(CCSet* touches, CCEvent* event) {
        (void)touches;
        (void)event;
    }
    virtual void ccTouchesMoved(CCSet* touches, CCEvent* event) {
        (void)touches;
        (void)event;
    }
    virtual void ccTouchesEnded(CCSet* touches, CCEvent* event) {
        (void)touches;
        (void)event;
    }
    virtual void ccTouchesCancelled(CCSet* touches, CCEvent* event) {
        (void)touches;
        (void)event;
    }

protected:
    ~CCTouchDelegate() = default;
};

} // namespace cocos2d
