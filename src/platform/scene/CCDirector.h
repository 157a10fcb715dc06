// The director: owner of the screen's design size and its 2D projection.
//
// The design size is fixed when the GL view is first shown (the launch size); screen draws are made in
// those units with the origin at the bottom left, and the projection is kept when the window is resized
// so that the drawn canvas is not rescaled. Thread: the GL thread only.
#pragma once

#include "ccTypes.h"

namespace cocos2d {

class CCDirector {
public:
    static CCDirector* sharedDirector();

    // Sets the design (and visible) size and loads the 2D projection: viewport over the context host's
    // framebuffer (or the design size when there is no host), orthographic projection of the design size,
    // identity modelview.
    void setDesignResolutionSize(float width, float height);
    // Loads the 2D projection of the current design size again (after a context was made current anew).
    void setProjection2D();

    const CCSize& getWinSize() const { return m_designSize; }
    const CCSize& getVisibleSize() const { return m_designSize; }
    CCPoint getVisibleOrigin() const { return CCPoint(0.0f, 0.0f); }

private:
    CCSize m_designSize;
};

} // namespace cocos2d
