// The engine's side of the GL view: its frame size, the design resolution the director draws in, and
// the entry points through which the platform's view hands mouse presses over as touches.
//
// Touch points arrive in frame points with y counted from the top, and become design points through the
// scale fixed by setDesignResolutionSize (later frame sizes do not change it). A platform id names one
// touch from its beginning to its end: moves and ends of ids that never began are ignored, and a second
// beginning of a live id is ignored too. Each touch gets the lowest free touch id (0, 1, ...), the same
// object for its whole life.
//
// A platform view derives from this class, drives the director's tick (startMainLoop) and draws the scene
// when the tick asks it to (requestDraw). Ownership: the
// platform view owns this object; the director keeps a plain pointer. Thread: main only.
#pragma once

#include "ccTypes.h"

#include <map>

namespace cocos2d {

class CCTouch;

enum ResolutionPolicy {
    kResolutionExactFit,
    kResolutionNoBorder,
    kResolutionShowAll,
};

class CCEGLView {
public:
    CCEGLView();
    virtual ~CCEGLView();
    // The view most recently made and still alive, or nullptr.
    static CCEGLView* sharedOpenGLView();

    // Hooks of the platform view; by default nothing happens (a headless scene is ticked by hand).
    virtual bool isOpenGLReady() { return true; }
    virtual void swapBuffers() {}
    // The director's tick found something shown changed: draw the scene (CCDirector::drawScene) now or
    // soon. By default at once.
    virtual void requestDraw();
    // Calls CCDirector::mainLoop() every `interval` seconds until stopMainLoop().
    virtual void startMainLoop(double interval) { (void)interval; }
    virtual void stopMainLoop() {}
    virtual void end() {}

    void setFrameSize(float width, float height);
    const CCSize& getFrameSize() const { return m_obScreenSize; }
    // Fixes the design size and the scale from frame to design points; also the director's design size.
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    const CCSize& getDesignResolutionSize() const { return m_obDesignResolutionSize; }
    CCSize getVisibleSize() const;
    CCPoint getVisibleOrigin() const;
    float getScaleX() const { return m_fScaleX; }
    float getScaleY() const { return m_fScaleY; }
    // How many frame points a view point covers (1 here); the platform view divides mouse points by it.
    float getFrameZoomFactor() const { return m_fFrameZoomFactor; }
    void setFrameZoomFactor(float zoomFactor) { m_fFrameZoomFactor = zoomFactor; }

    // Each hands `num` touches (platform ids, points in frame points, y from the top) to the director's
    // touch dispatcher.
    void handleTouchesBegin(int num, int ids[], float xs[], float ys[]);
    void handleTouchesMove(int num, int ids[], float xs[], float ys[]);
    void handleTouchesEnd(int num, int ids[], float xs[], float ys[]);
    void handleTouchesCancel(int num, int ids[], float xs[], float ys[]);
    // Touches that began and have not ended.
    int activeTouchCount() const { return static_cast<int>(m_touches.size()); }

private:
    void endTouches(int num, int ids[], float xs[], float ys[], bool cancelled);
    CCPoint toDesign(float x, float y) const;
    int freeTouchIndex() const;

    CCSize m_obScreenSize;
    CCSize m_obDesignResolutionSize;
    ResolutionPolicy m_eResolutionPolicy = kResolutionNoBorder;
    CCRect m_obViewPortRect;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    float m_fFrameZoomFactor = 1.0f;
    std::map<int, CCTouch*> m_touches; // platform id -> touch (one reference each)
};

} // namespace cocos2d
