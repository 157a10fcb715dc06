// A GL texture of 8-bit RGBA pixels that can draw itself into a rectangle.
//
// The texture's first row is its top row: pictures and pixel data are uploaded top row first, and a
// sprite shows the first row at its top (a buffer held bottom row first shows upright through a sprite
// flipped vertically). drawInRect instead draws the texture as GL holds it, texture coordinate t = 0 at
// the rectangle's bottom: that shows a render target upright, whose first row is the bottom of what was
// drawn into it. Ownership: reference counted (sprites retain the
// texture they draw); a texture held by a std::unique_ptr must never be handed to a sprite. Thread: the GL
// thread only.
#pragma once

#include "CCGLProgram.h"
#include "CCObject.h"
#include "ccTypes.h"

#include <epoxy/gl.h>

namespace cocos2d {

enum CCTexture2DPixelFormat {
    kCCTexture2DPixelFormat_RGBA8888,
};

class CCTexture2D : public CCObject {
public:
    CCTexture2D() = default;
    ~CCTexture2D() override;

    // Allocates a pixelsWide x pixelsHigh texture (exactly that size), filled from `data` (rows of
    // pixelsWide * 4 bytes, premultiplied, the top row first) or undefined when `data` is null. Linear
    // filtering, clamped edges. false when the size is not positive or above the GL limit.
    bool initWithData(const void* data, CCTexture2DPixelFormat format, unsigned pixelsWide,
                      unsigned pixelsHigh, const CCSize& contentSize);

    // Draws the texture's [0, maxS] x [0, maxT] region into `rect` (current space, y up), t = 0 at the
    // bottom, with its shader program (by default "ShaderPositionTexture"); blending as the caller set it.
    void drawInRect(const CCRect& rect);

    GLuint getName() const { return m_name; }
    unsigned getPixelsWide() const { return m_pixelsWide; }
    unsigned getPixelsHigh() const { return m_pixelsHigh; }
    const CCSize& getContentSize() const { return m_contentSize; }
    void setMaxS(GLfloat maxS) { m_maxS = maxS; }
    void setMaxT(GLfloat maxT) { m_maxT = maxT; }
    // Not owned; the program must outlive its use here.
    CCGLProgram* getShaderProgram() const { return m_shaderProgram; }
    void setShaderProgram(CCGLProgram* program) { m_shaderProgram = program; }

private:
    GLuint m_name = 0;
    unsigned m_pixelsWide = 0;
    unsigned m_pixelsHigh = 0;
    CCSize m_contentSize;
    GLfloat m_maxS = 1.0f;
    GLfloat m_maxT = 1.0f;
    CCGLProgram* m_shaderProgram = nullptr;
};

} // namespace cocos2d
