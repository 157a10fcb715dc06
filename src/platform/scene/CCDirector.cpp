// The director's screen geometry.
#include "CCDirector.h"

#include "kazmath.h"
#include "platform/gl/context_host.h"

#include <epoxy/gl.h>

namespace cocos2d {

CCDirector* CCDirector::sharedDirector() {
    static CCDirector director;
    return &director;
}

void CCDirector::setDesignResolutionSize(float width, float height) {
    m_designSize = CCSize(width, height);
    setProjection2D();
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

} // namespace cocos2d
