// Self-drawing GL textures.
#include "CCTexture2D.h"

#include "CCDrawingPrimitives.h"
#include "CCShaderCache.h"

namespace cocos2d {

CCTexture2D::~CCTexture2D() {
    // The destructor frees the GL texture only when initWithData succeeded, since m_name stays 0
    // until then.
    if (m_name) glDeleteTextures(1, &m_name);
}

bool CCTexture2D::initWithData(const void* data, CCTexture2DPixelFormat format, unsigned pixelsWide,
                               unsigned pixelsHigh, const CCSize& contentSize) {
    if (format != kCCTexture2DPixelFormat_RGBA8888 || pixelsWide == 0 || pixelsHigh == 0) return false;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A size beyond the GL limit is refused before any GL object is made. For example, with a
    // limit of 4096, a width of 5000 returns false and leaves the texture unchanged.
    if (pixelsWide > static_cast<unsigned>(maxSize) || pixelsHigh > static_cast<unsigned>(maxSize))
        return false;

    // Calling initWithData again on the same texture frees the earlier GL name first, so the new
    // name replaces the old one.
    if (m_name) glDeleteTextures(1, &m_name);
    glGenTextures(1, &m_name);
    glBindTexture(GL_TEXTURE_2D, m_name);
    // Each RGBA row is pixelsWide * 4 bytes, always a multiple of 4, so rows are read back to back
    // with no padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(pixelsWide),
                 static_cast<GLsizei>(pixelsHigh), 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    m_pixelsWide = pixelsWide;
    m_pixelsHigh = pixelsHigh;
    m_contentSize = contentSize;
    // Each successful init resets the drawn region to the whole texture, which undoes any earlier
    // setMaxS or setMaxT.
    m_maxS = m_maxT = 1.0f;
    // A program set by the caller is kept; the cached default is taken only when none is set.
    if (!m_shaderProgram)
        m_shaderProgram = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture);
    return true;
}

void CCTexture2D::drawInRect(const CCRect& rect) {
    // Before a successful init, or with no program, nothing is drawn.
    if (!m_name || !m_shaderProgram) return;
    const float x0 = rect.origin.x, y0 = rect.origin.y;
    const float x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
    const GLfloat positions[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
    // The corners go in the order bottom-left, bottom-right, top-left, top-right, matching the
    // positions pair by pair. t = 0 falls on y0, the rectangle's bottom.
    const GLfloat texCoords[8] = {0.0f, 0.0f, m_maxS, 0.0f, 0.0f, m_maxT, m_maxS, m_maxT};
    m_shaderProgram->use();
    m_shaderProgram->setUniformsForBuiltins();
    ccDrawTexturedQuad(m_name, positions, texCoords);
}

} // namespace cocos2d
