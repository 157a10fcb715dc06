// A node with a colour tint and an opacity, which its drawing multiplies in (white and 255: unchanged).
#pragma once

#include "CCNode.h"
#include "CCRGBAProtocol.h"

namespace cocos2d {

class CCNodeRGBA : public CCTinted<CCNode> {};

// The tint as premultiplied colour components 0 to 1, for a shader's u_color.
ccColor4F PremultipliedTint(const ccColor3B& color, unsigned char opacity);
// Makes the tinted-texture program current with the matrices and the tint, and sets premultiplied
// blending: what a textured node does before it draws its quads.
void UseTintedTextureProgram(const ccColor3B& color, unsigned char opacity);

} // namespace cocos2d
