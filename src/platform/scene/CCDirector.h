// The director: owner of the screen's design size and its 2D projection, of the running scene, and of
// the tick that drives the scheduler, the actions and the drawing.
//
// The design size is fixed when the GL view is first shown (the launch size); screen draws are made in
// those units with the origin at the bottom left, and the projection is kept when the window is resized
// so that the drawn canvas is not rescaled.
//
// One tick (mainLoop): the actions, then the timers, advance by the time since the previous tick; then,
// when something shown changed since the scene was last drawn (setNeedsDisplay: a node, the canvas, the
// window), the scene is drawn (or the platform view is asked to draw it); then the autorelease pool is
// drained. A scene that does not change is not drawn again, so a program at rest draws nothing. The
// platform view calls mainLoop() every animation interval once startAnimation() asked it to, and draws
// the scene itself (drawScene) whenever its window needs the picture again.
//
// Drawing happens when a GL context host is registered and the view's GL is ready; each frame drawn
// counts (getTotalFrames).
//
// Ownership: the director owns its scheduler, action manager and touch dispatcher and holds one
// reference to the running scene; the GL view is the platform's (not owned). Thread: the main (GL)
// thread only.
#pragma once

#include "ccTypes.h"

#include <chrono>

namespace cocos2d {

class CCActionManager;
class CCEGLView;
class CCScene;
class CCScheduler;
class CCTouchDispatcher;

enum ccDirectorProjection {
    kCCDirectorProjection2D,
};

class CCDirector {
public:
    static CCDirector* sharedDirector();

    // Sets the design (and visible) size and loads the 2D projection: viewport over the context host's
    // framebuffer (or the design size when there is no host), orthographic projection of the design size,
    // identity modelview.
    void setDesignResolutionSize(float width, float height);
    // Loads the 2D projection of the current design size again (after a context was made current anew).
    void setProjection2D();
    void setProjection(ccDirectorProjection projection);

    const CCSize& getWinSize() const { return m_designSize; }
    // The view's visible part in design points (the design size when there is no view).
    CCSize getVisibleSize() const;
    CCPoint getVisibleOrigin() const;
    // View points (y from the top) to design points (y up), over the design height.
    CCPoint convertToGL(const CCPoint& uiPoint) const;

    // Not owned; also the view whose touches reach the touch dispatcher.
    void setOpenGLView(CCEGLView* view);
    CCEGLView* getOpenGLView() const { return m_pobOpenGLView; }

    // Makes `scene` the running scene at once (the previous one exits and is cleaned up).
    void runWithScene(CCScene* scene);
    CCScene* getRunningScene() const { return m_pRunningScene; }
    // The running scene exits and is released; the animation stops.
    void end();

    // One tick with the time measured since the previous tick (0 for the first).
    void mainLoop();
    // One tick of `dt` seconds.
    void mainLoop(float dt);
    // Draws the running scene now, changed or not.
    void drawScene();
    // Something shown changed: the next tick draws the scene. Nodes of the running scene mark their own
    // changes; what is drawn by other means (the canvas view's engine, the window) marks through this.
    void setNeedsDisplay() { m_bNeedsDisplay = true; }
    // The frames drawn so far.
    unsigned getTotalFrames() const { return m_uTotalFrames; }

    void setAnimationInterval(double interval);
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_bAnimating; }
    // A paused director still draws but advances no timer or action.
    void pause() { m_bPaused = true; }
    void setDisplayStats(bool displayStats) { m_bDisplayStats = displayStats; }
    void setContentScaleFactor(float scaleFactor) { m_fContentScaleFactor = scaleFactor; }

    CCScheduler* getScheduler() const { return m_pScheduler; }
    CCActionManager* getActionManager() const { return m_pActionManager; }
    CCTouchDispatcher* getTouchDispatcher() const { return m_pTouchDispatcher; }

private:
    CCDirector();

    CCSize m_designSize;
    CCEGLView* m_pobOpenGLView = nullptr;
    CCScene* m_pRunningScene = nullptr;
    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;
    CCTouchDispatcher* m_pTouchDispatcher;
    double m_dAnimationInterval = 1.0 / 60.0;
    bool m_bAnimating = false;
    bool m_bPaused = false;
    bool m_bDisplayStats = false;
    float m_fContentScaleFactor = 1.0f;
    bool m_bHasLastTick = false;
    bool m_bNeedsDisplay = true;
    unsigned m_uTotalFrames = 0;
    std::chrono::steady_clock::time_point m_lastTick;
};

} // namespace cocos2d
