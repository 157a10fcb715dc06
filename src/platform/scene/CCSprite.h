// A sprite: a rectangle of a texture drawn at its own size (one texel a point), tinted by its colour and
// opacity, with premultiplied blending. The texture rectangle is given in texture pixels with the origin
// at the top left of the picture (the texture's first row), as pictures are drawn and edited. The anchor
// is the centre by default.
//
// The content size is set with the texture rectangle but kept apart from it: a content size set later
// changes what the sprite's anchor, bounding box and owners measure, not what is drawn, which stays the
// texture rectangle at one texel a point from the sprite's origin. A rectangle reaching past the texture
// repeats its edge texels.
//
// Ownership: the sprite holds one reference to its texture. Thread: main (GL) only.
#pragma once

#include "CCNodeRGBA.h"

namespace cocos2d {

class CCTexture2D;

class CCSprite : public CCNodeRGBA {
public:
    CCSprite();
    ~CCSprite() override;
    // A sprite without texture; autoreleased.
    static CCSprite* create();
    // The whole picture; nullptr when the picture cannot be loaded. Autoreleased.
    static CCSprite* create(const char* fileName);
    static CCSprite* create(const char* fileName, const CCRect& rect);
    // The whole texture (nullptr for a null texture). Autoreleased.
    static CCSprite* createWithTexture(CCTexture2D* texture);
    static CCSprite* createWithTexture(CCTexture2D* texture, const CCRect& rect);

    bool initWithTexture(CCTexture2D* texture, const CCRect& rect);
    // Replaces the texture; the texture rectangle becomes the new texture's whole size.
    virtual void setTexture(CCTexture2D* texture);
    CCTexture2D* getTexture() const { return m_pobTexture; }
    // The part of the texture drawn; the content size becomes its size.
    virtual void setTextureRect(const CCRect& rect);
    const CCRect& getTextureRect() const { return m_obRect; }
    // Mirrors the drawing left to right, or top to bottom (a texture whose first row is its bottom row,
    // such as an engine buffer read bottom up, shows upright flipped).
    void setFlipX(bool flip) { setShown(m_bFlipX, flip); }
    void setFlipY(bool flip) { setShown(m_bFlipY, flip); }
    bool isFlipY() const { return m_bFlipY; }

    void draw() override;

private:
    CCTexture2D* m_pobTexture = nullptr;
    CCRect m_obRect;
    bool m_bFlipX = false;
    bool m_bFlipY = false;
};

} // namespace cocos2d
