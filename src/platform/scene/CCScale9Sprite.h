// A nine-slice sprite: a picture cut into a 3 x 3 grid by its cap insets (the centre cell's rectangle,
// in picture pixels with the origin at the top left); drawn at any size, the corners keep their size,
// the edges stretch along one axis and the centre along both. Caps larger than the drawn size shrink in
// proportion. Empty insets take the middle third. The anchor is the centre.
//
// Ownership: the sprite holds one reference to its texture. Thread: main (GL) only.
#pragma once

#include "CCNodeRGBA.h"

namespace cocos2d {
class CCTexture2D;
}

namespace cocos2d::extension {

class CCScale9Sprite : public CCNodeRGBA {
public:
    CCScale9Sprite();
    ~CCScale9Sprite() override;
    // The `rect` of the picture `fileName` cut by `capInsets`; nullptr when the picture cannot be loaded.
    // Autoreleased.
    static CCScale9Sprite* create(const char* fileName, const CCRect& rect, const CCRect& capInsets);
    // The whole picture cut by `capInsets`.
    static CCScale9Sprite* create(const CCRect& capInsets, const char* fileName);
    // The whole picture cut in thirds.
    static CCScale9Sprite* create(const char* fileName);

    bool initWithTexture(CCTexture2D* texture, const CCRect& rect, const CCRect& capInsets);
    // The drawn size (also the content size).
    void setPreferredSize(const CCSize& size);
    const CCSize& getPreferredSize() const { return m_preferredSize; }
    void setContentSize(const CCSize& size) override;
    void setCapInsets(const CCRect& capInsets);
    const CCRect& getCapInsets() const { return m_capInsets; }
    // The size of the picture rectangle.
    CCSize getOriginalSize() const { return m_spriteRect.size; }
    CCTexture2D* getTexture() const { return m_pTexture; }

    void draw() override;

private:
    CCTexture2D* m_pTexture = nullptr;
    CCRect m_spriteRect;
    CCRect m_capInsets;
    CCSize m_preferredSize;
};

} // namespace cocos2d::extension
