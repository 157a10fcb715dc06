// A node with a colour tint and an opacity, which its drawing multiplies in (white and 255: unchanged).
#pragma once

#include "CCNode.h"
#include "CCRGBAProtocol.h"

namespace cocos2d {

class CCNodeRGBA : public CCNode, public CCRGBAProtocol {
public:
    void setColor(const ccColor3B& color) override { m_tColor = color; }
    const ccColor3B& getColor() const override { return m_tColor; }
    void setOpacity(unsigned char opacity) override { m_cOpacity = opacity; }
    unsigned char getOpacity() const override { return m_cOpacity; }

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
