// Touches.
#include "CCTouch.h"

#include "CCDirector.h"

namespace cocos2d {

void CCTouch::setTouchInfo(int id, float x, float y) {
    m_nId = id;
    // The old point becomes the previous one, so the previous location lags one move behind.
    m_prevPoint = m_point;
    m_point = CCPoint(x, y);
    if (!m_bPlaced) {
        // On the first call both points are equal, so the first movement delta is zero.
        m_prevPoint = m_point;
        m_bPlaced = true;
    }
}

CCPoint CCTouch::getLocation() const { return CCDirector::sharedDirector()->convertToGL(m_point); }

CCPoint CCTouch::getPreviousLocation() const {
    return CCDirector::sharedDirector()->convertToGL(m_prevPoint);
}

} // namespace cocos2d
