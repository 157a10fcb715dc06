// Render targets over framebuffer objects.
#include "CCRenderTexture.h"

#include "kazmath.h"
#include "platform/base/fatal_assert.h"
#include "platform/gl/context_host.h"

#include <cstdio>

namespace cocos2d {

namespace {
// The last revision handed out (GL thread only).
unsigned long long g_lastRevision = 0;
} // namespace

std::unique_ptr<CCRenderTexture> CCRenderTexture::create(int width, int height,
                                                         CCTexture2DPixelFormat format) {
    ASSERT_CONTEXT_THREAD();
    // Zero or negative sizes are refused before any GL object is made.
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "render target: invalid size %d x %d\n", width, height);
        return nullptr;
    }
    std::unique_ptr<CCRenderTexture> target(new CCRenderTexture);
    target->m_texture = std::make_unique<CCTexture2D>();
    const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    // Null data allocates storage of this size without uploading pixels; a failure here is
    // reported as a size the driver cannot hold.
    if (!target->m_texture->initWithData(nullptr, format, w, h, CCSize(float(width), float(height)))) {
        std::fprintf(stderr, "render target: %d x %d is beyond what this GL driver supports\n", width,
                     height);
        return nullptr;
    }
    target->m_width = width;
    target->m_height = height;
    // A fresh revision from the start, so no holder can mistake the new target for an earlier
    // target's state.
    target->m_revision = takeRevision();

    // The current binding is saved so that making a target does not disturb a window or target
    // being drawn into.
    GLint oldFbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFbo);
    glGenFramebuffers(1, &target->m_fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, target->m_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->m_texture->getName(),
                           0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Restored before the status is examined, so the failure path also leaves the previous binding
    // in place.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFbo));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "render target: the %d x %d framebuffer is incomplete (0x%04x)\n", width, height,
                     status);
        // Returning drops the target, and its destructor deletes the framebuffer generated above.
        return nullptr;
    }
    return target;
}

// Pre-increment starts at 1, so 0, the member's initial value, is never handed out.
unsigned long long CCRenderTexture::takeRevision() { return ++g_lastRevision; }

CCRenderTexture::~CCRenderTexture() {
    // m_fbo is still zero when creation failed before the framebuffer was generated.
    if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
}

void CCRenderTexture::begin() {
    ASSERT_CONTEXT_THREAD();
    // A second begin would overwrite the saved framebuffer and viewport that end() must restore.
    FATAL_ASSERT_MSG(!m_begun, "render target begun twice");
    m_begun = true;
    // Taken at begin rather than at end, because any drawing from here on may change the pixels.
    m_revision = takeRevision();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFbo);
    glGetIntegerv(GL_VIEWPORT, m_oldViewport);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glViewport(0, 0, m_width, m_height);

    kmMat4 ortho;
    // Maps 0 to width and 0 to height in pixels onto the viewport, origin bottom-left, with a
    // depth range of -1024 to 1024.
    kmMat4OrthographicProjection(&ortho, 0.0f, float(m_width), 0.0f, float(m_height), -1024.0f, 1024.0f);
    kmGLMatrixMode(KM_GL_PROJECTION);
    // Pushed rather than only loaded, so that end() can pop back to the caller's matrices.
    kmGLPushMatrix();
    kmGLLoadMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPushMatrix();
    kmGLLoadIdentity();
}

void CCRenderTexture::end() {
    FATAL_ASSERT_MSG(m_begun, "render target ended without begin");
    m_begun = false;
    // Each stack is popped once to match begin's push, and the modelview mode is left current, as
    // begin left it.
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLPopMatrix();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFbo));
    glViewport(m_oldViewport[0], m_oldViewport[1], m_oldViewport[2], m_oldViewport[3]);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    GLfloat oldColor[4];
    // The context's clear colour is saved and put back, so this clear does not change later clears
    // of the window or other targets.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
}

void CCRenderTexture::clear(float r, float g, float b, float a) {
    ASSERT_CONTEXT_THREAD();
    // Also takes a new revision, because begin() does.
    beginWithClear(r, g, b, a);
    end();
}

} // namespace cocos2d
