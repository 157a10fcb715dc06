// One touch (one press of the mouse): its id, and its current and previous points. Points "in
// view" are the GL view's points with y counted from the top; locations are the director's coordinates,
// y up, counted from the bottom of the design size.
#pragma once

#include "CCObject.h"
#include "ccTypes.h"

namespace cocos2d {

class CCTouch : public CCObject {
public:
    // Sets the id and moves the touch to (x, y) in view points; the first call also sets the previous
    // point.
    void setTouchInfo(int id, float x, float y);
    int getID() const { return m_nId; }

    CCPoint getLocationInView() const { return m_point; }
    CCPoint getLocation() const;
    CCPoint getPreviousLocation() const;

private:
    int m_nId = 0;
    bool m_bPlaced = false;
    CCPoint m_point;
    CCPoint m_prevPoint;
};

// The event that comes with touches; it carries nothing.
class CCEvent : public CCObject {};

} // namespace cocos2d
