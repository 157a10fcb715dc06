// A label: one line of text drawn with a system font (found by family name) as a sprite's texture. The
// text is drawn white and takes its colour from the sprite's tint (setColor); the anchor is the centre.
#pragma once

#include "CCSprite.h"

#include <string>

namespace cocos2d {

class CCLabelTTF : public CCSprite {
public:
    // Autoreleased; never nullptr (a label whose font cannot be loaded draws nothing).
    static CCLabelTTF* create(const char* text, const char* fontName, float fontSize);

    void setString(const char* text);
    const char* getString() const { return m_string.c_str(); }
    const char* getFontName() const { return m_fontName.c_str(); }
    void setFontSize(float fontSize);
    float getFontSize() const { return m_fontSize; }

private:
    // Draws the text again into a new texture (only when a GL context exists; the size is kept either way).
    void updateTexture();

    std::string m_string;
    std::string m_fontName;
    float m_fontSize = 12.0f;
};

} // namespace cocos2d
