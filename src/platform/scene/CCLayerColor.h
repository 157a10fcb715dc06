// Layers with a tint and an opacity: CCLayerRGBA, the base of controls, keeps them for its subclasses to
// draw with; CCLayerColor fills its rectangle (0, 0, content size) with its colour at its opacity.
#pragma once

#include "CCLayer.h"
#include "CCRGBAProtocol.h"

namespace cocos2d {

class CCLayerRGBA : public CCTinted<CCLayer> {};

class CCLayerColor : public CCLayerRGBA {
public:
    // The design size filled with `color` (alpha as the opacity). Autoreleased.
    static CCLayerColor* create(const ccColor4B& color);
    // A `width` x `height` rectangle. Autoreleased.
    static CCLayerColor* create(const ccColor4B& color, float width, float height);
    bool initWithColor(const ccColor4B& color, float width, float height);

    void changeWidthAndHeight(float width, float height);

    void draw() override;
};

} // namespace cocos2d
