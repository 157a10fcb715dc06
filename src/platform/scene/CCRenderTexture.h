// An off-screen render target: a framebuffer object with an RGBA8 texture of exactly the requested size.
//
// Between begin() and end() draws land in the target: its framebuffer is bound, the viewport covers it and
// the projection is an orthographic one of the target's size in pixels (origin bottom-left) with an identity
// modelview. end() puts back the framebuffer, viewport and matrices found at begin(), so targets can be
// used while the window or another target is bound. Thread: the GL thread only.
#pragma once

#include "CCTexture2D.h"

#include <epoxy/gl.h>

#include <memory>

namespace cocos2d {

class CCRenderTexture {
public:
    // nullptr (and a line on the standard error) when the size is not positive, exceeds the GL limits or
    // the framebuffer cannot be completed.
    static std::unique_ptr<CCRenderTexture>
    create(int width, int height, CCTexture2DPixelFormat format = kCCTexture2DPixelFormat_RGBA8888);
    ~CCRenderTexture();
    CCRenderTexture(const CCRenderTexture&) = delete;
    CCRenderTexture& operator=(const CCRenderTexture&) = delete;

    // Nesting begin() on the same target is a programming error.
    void begin();
    void end();
    // begin(), clear to the colour (components 0 to 1), and stay begun.
    void beginWithClear(float r, float g, float b, float a);
    // Clears the whole target; the clear colour of the context is left as it was.
    void clear(float r, float g, float b, float a);

    CCTexture2D* getTexture() const { return m_texture.get(); }
    // A number that changes whenever the target's pixels may have changed (it was made, or begun): no two
    // states of any targets of the process share one, so a host can tell whether what it last showed of
    // a target is still current.
    unsigned long long getRevision() const { return m_revision; }
    // A number no target state has had or will have, for holders of pixels kept without a target (a target
    // known to be transparent before it is made, say). GL thread only, like the targets' own numbers.
    static unsigned long long takeRevision();
    GLuint getFramebuffer() const { return m_fbo; }

private:
    CCRenderTexture() = default;

    std::unique_ptr<CCTexture2D> m_texture;
    GLuint m_fbo = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_begun = false;
    unsigned long long m_revision = 0;
    GLint m_oldFbo = 0;
    GLint m_oldViewport[4] = {0, 0, 0, 0};
};

} // namespace cocos2d
