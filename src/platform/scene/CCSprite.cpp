// Sprites.
#include "CCSprite.h"

#include "CCDrawingPrimitives.h"
#include "CCShaderCache.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"

#include <utility>

namespace cocos2d {

// Scales the colour by the opacity so the tint is premultiplied. For example, colour (255, 128, 0)
// at opacity 128 gives alpha 0.502 and tint (0.502, 0.252, 0, 0.502).
ccColor4F PremultipliedTint(const ccColor3B& color, unsigned char opacity) {
    const float alpha = opacity / 255.0f;
    return ccc4f(color.r / 255.0f * alpha, color.g / 255.0f * alpha, color.b / 255.0f * alpha, alpha);
}

void UseTintedTextureProgram(const ccColor3B& color, unsigned char opacity) {
    CCGLProgram* program =
        CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTexture_uColor);
    // The builtin uniforms are set after use(), because uniforms go to the program currently in
    // use.
    program->use();
    program->setUniformsForBuiltins();
    const ccColor4F tint = PremultipliedTint(color, opacity);
    program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"), tint.r, tint.g, tint.b,
                                      tint.a);
    glEnable(GL_BLEND);
    // GL_ONE on the source matches a premultiplied colour, whose alpha is already folded into its
    // RGB.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

CCSprite::CCSprite() { m_obAnchorPoint = CCPoint(0.5f, 0.5f); }

// Drops the single reference taken in initWithTexture.
CCSprite::~CCSprite() { CC_SAFE_RELEASE(m_pobTexture); }

CCSprite* CCSprite::create() {
    auto* sprite = new CCSprite;
    sprite->autorelease();
    return sprite;
}

// When addImage gives no texture, createWithTexture returns nullptr.
CCSprite* CCSprite::create(const char* fileName) {
    return createWithTexture(CCTextureCache::sharedTextureCache()->addImage(fileName));
}

CCSprite* CCSprite::create(const char* fileName, const CCRect& rect) {
    return createWithTexture(CCTextureCache::sharedTextureCache()->addImage(fileName), rect);
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture) {
    if (!texture) return nullptr;
    const CCSize size = texture->getContentSize();
    return createWithTexture(texture, CCRect(0.0f, 0.0f, size.width, size.height));
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture, const CCRect& rect) {
    if (!texture) return nullptr;
    auto* sprite = new CCSprite;
    sprite->initWithTexture(texture, rect);
    sprite->autorelease();
    return sprite;
}

// The new texture is retained before the old one is released, so passing the current texture again
// cannot drop its count to zero. shownChanged runs only when the texture actually differs. A null
// texture still sets the rectangle, but the result is false.
bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect) {
    if (texture != m_pobTexture) shownChanged();
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pobTexture);
    m_pobTexture = texture;
    setTextureRect(rect);
    return texture != nullptr;
}

void CCSprite::setTexture(CCTexture2D* texture) {
    // A null texture gives a zero rectangle, and the sprite then draws nothing.
    const CCSize size = texture ? texture->getContentSize() : CCSizeZero;
    initWithTexture(texture, CCRect(0.0f, 0.0f, size.width, size.height));
}

void CCSprite::setTextureRect(const CCRect& rect) {
    if (!rect.equals(m_obRect)) shownChanged();
    m_obRect = rect;
    // The content size follows the rectangle here; a later setContentSize changes only what is
    // measured.
    setContentSize(rect.size);
}

void CCSprite::draw() {
    // Without a texture, or with a texture name of 0, the sprite draws nothing.
    if (!m_pobTexture || !m_pobTexture->getName()) return;
    UseTintedTextureProgram(m_tColor, m_cOpacity);

    // The texture's first row (t = 0) and the rectangle's top both belong at the top of the quad.
    const float texWidth = float(m_pobTexture->getPixelsWide()),
                texHeight = float(m_pobTexture->getPixelsHigh());
    // Converts pixels to texture coordinates. For example, rect (32, 0, 64, 64) on a 128×128
    // texture gives left 0.25, right 0.75, top 0 and bottom 0.5.
    float left = m_obRect.getMinX() / texWidth, right = m_obRect.getMaxX() / texWidth;
    float top = m_obRect.getMinY() / texHeight, bottom = m_obRect.getMaxY() / texHeight;
    if (m_bFlipX) std::swap(left, right);
    if (m_bFlipY) std::swap(top, bottom);
    const float w = m_obRect.size.width, h = m_obRect.size.height;
    const GLfloat positions[8] = {0.0f, 0.0f, w, 0.0f, 0.0f, h, w, h};
    // The bottom vertices (y = 0) take the rectangle's bottom coordinate and the top vertices take
    // its top, so row 0 of the picture is drawn at the top. Swapping for flips mirrors this.
    const GLfloat texCoords[8] = {left, bottom, right, bottom, left, top, right, top};
    ccDrawTexturedQuad(m_pobTexture->getName(), positions, texCoords);
}

} // namespace cocos2d
