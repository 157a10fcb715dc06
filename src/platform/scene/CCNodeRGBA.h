// A node with a colour tint and an opacity, which its drawing multiplies in (white and 255: unchanged).
#pragma once

#include "CCNode.h"

namespace cocos2d {

class CCNodeRGBA : public CCNode {
public:
    virtual void setColor(const ccColor3B& color) {
        if (color.r == m_tColor.r && color.g == m_tColor.g && color.b == m_tColor.b) return;
        m_tColor = color;
        shownChanged();
    }
    virtual const ccColor3B& getColor() const { return m_tColor; }
    virtual void setOpacity(unsigned char opacity) { setShown(m_cOpacity, opacity); }
    virtual unsigned char getOpacity() const { return m_cOpacity; }

protected:
    ccColor3B m_tColor = ccWHITE;
    unsigned char m_cOpacity = 255;
};

// The tint as premultiplied colour components 0 to 1, for a shader's u_color.
ccColor4F PremultipliedTint(const ccColor3B& color, unsigned char opacity);
// Makes the tinted-texture program current with the matrices and the tint, and sets premultiplied
// blending: what a textured node does before it draws its quads.
void UseTintedTextureProgram(const ccColor3B& color, unsigned char opacity);

} // namespace cocos2d
