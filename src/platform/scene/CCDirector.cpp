// The director's geometry, scene and tick.
#include "CCDirector.h"

#include "CCActionManager.h"
#include "CCEGLView.h"
#include "CCPoolManager.h"
#include "CCScene.h"
#include "CCScheduler.h"
#include "CCTouchDispatcher.h"
#include "kazmath.h"
#include "platform/gl/context_host.h"

#include <epoxy/gl.h>

namespace cocos2d {

// The three helpers are made with the director and, as it is never destroyed, live as long as the
// program.
CCDirector::CCDirector()
    : m_pScheduler(new CCScheduler), m_pActionManager(new CCActionManager),
      m_pTouchDispatcher(new CCTouchDispatcher) {}

CCDirector* CCDirector::sharedDirector() {
    // Never destroyed: nodes released by other static objects at exit still reach the scheduler.
    static CCDirector* director = new CCDirector;
    return director;
}

void CCDirector::setDesignResolutionSize(float width, float height) {
    m_designSize = CCSize(width, height);
    // Marked for drawing even when no context can be made current; the projection then waits for a
    // later setProjection2D.
    setNeedsDisplay();
    platform::gl::ContextHost* host = platform::gl::GetContextHost();
    if (host && host->MakeCurrent()) setProjection2D();
}

void CCDirector::setProjection2D() {
    const platform::gl::ContextHost* host = platform::gl::GetContextHost();
    if (host)
        glViewport(0, 0, host->Width(), host->Height());
    else
        glViewport(0, 0, static_cast<GLsizei>(m_designSize.width), static_cast<GLsizei>(m_designSize.height));
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0.0f, m_designSize.width, 0.0f, m_designSize.height, -1024.0f,
                                 1024.0f);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
}

void CCDirector::setProjection(ccDirectorProjection projection) {
    if (projection == kCCDirectorProjection2D) setProjection2D();
}

CCSize CCDirector::getVisibleSize() const {
    return m_pobOpenGLView ? m_pobOpenGLView->getVisibleSize() : m_designSize;
}

CCPoint CCDirector::getVisibleOrigin() const {
    return m_pobOpenGLView ? m_pobOpenGLView->getVisibleOrigin() : CCPointZero;
}

CCPoint CCDirector::convertToGL(const CCPoint& uiPoint) const {
    // Example: with a design height of 480, a view point at y 100 becomes y 380; x is unchanged.
    return CCPoint(uiPoint.x, m_designSize.height - uiPoint.y);
}

void CCDirector::setOpenGLView(CCEGLView* view) {
    m_pobOpenGLView = view;
    setNeedsDisplay();
}

void CCDirector::runWithScene(CCScene* scene) {
    // Running the same scene again does nothing, so it is neither released nor re-entered.
    if (scene == m_pRunningScene) return;
    // The new scene is retained and installed before the previous one exits, so code run by that
    // onExit already sees it as running.
    if (scene) scene->retain();
    CCScene* previous = m_pRunningScene;
    m_pRunningScene = scene;
    setNeedsDisplay();
    if (previous) {
        previous->onExit();
        previous->cleanup();
        previous->release();
    }
    if (scene) {
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
    }
}

void CCDirector::end() {
    stopAnimation();
    runWithScene(nullptr);
    if (m_pobOpenGLView) m_pobOpenGLView->end();
}

void CCDirector::mainLoop() {
    const auto now = std::chrono::steady_clock::now();
    // A tick with no previous one, the first ever or the first since startAnimation, advances by
    // 0.
    const float dt = m_bHasLastTick ? std::chrono::duration<float>(now - m_lastTick).count() : 0.0f;
    m_lastTick = now;
    m_bHasLastTick = true;
    mainLoop(dt);
}

void CCDirector::mainLoop(float dt) {
    if (!m_bPaused) {
        // Actions advance before timers; a paused director skips both but still draws and drains.
        m_pActionManager->update(dt);
        m_pScheduler->update(dt);
    }
    if (m_bNeedsDisplay) {
        // With a view, drawing is left to it; without one the scene is drawn here.
        if (m_pobOpenGLView)
            m_pobOpenGLView->requestDraw();
        else
            drawScene();
    }
    // Drained every tick, drawn or not, so objects autoreleased during the tick are released at
    // its end.
    CCPoolManager::sharedPoolManager()->drain();
}

void CCDirector::drawScene() {
    // Without a scene, a context host or a ready view the frame is skipped and m_bNeedsDisplay
    // stays set, so a later tick tries again.
    if (!m_pRunningScene || !platform::gl::GetContextHost()) return;
    if (m_pobOpenGLView && !m_pobOpenGLView->isOpenGLReady()) return;
    // Cleared first: a change made while the scene draws asks for the next frame.
    m_bNeedsDisplay = false;
    ++m_uTotalFrames;
    glClear(GL_COLOR_BUFFER_BIT);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    m_pRunningScene->visit();
    kmGLPopMatrix();
    if (m_pobOpenGLView) m_pobOpenGLView->swapBuffers();
}

void CCDirector::setAnimationInterval(double interval) {
    m_dAnimationInterval = interval;
    // A running animation is restarted so the view's loop takes the new interval; a stopped one
    // uses it at its next start.
    if (m_bAnimating) {
        stopAnimation();
        startAnimation();
    }
}

void CCDirector::startAnimation() {
    m_bAnimating = true;
    // Cleared so the first tick after a pause measures 0, not the whole time stopped.
    m_bHasLastTick = false;
    if (m_pobOpenGLView) m_pobOpenGLView->startMainLoop(m_dAnimationInterval);
}

void CCDirector::stopAnimation() {
    // A second stop does nothing, so the view's loop is stopped once.
    if (!m_bAnimating) return;
    m_bAnimating = false;
    if (m_pobOpenGLView) m_pobOpenGLView->stopMainLoop();
}

} // namespace cocos2d
