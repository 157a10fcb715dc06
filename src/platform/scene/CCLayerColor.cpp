// Colour layers.
#include "CCLayerColor.h"

#include "CCDirector.h"
#include "CCDrawingPrimitives.h"
#include "CCNodeRGBA.h"

namespace cocos2d {

CCLayerColor* CCLayerColor::create(const ccColor4B& color) {
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    // Fills the director's window size.
    return create(color, size.width, size.height);
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color, float width, float height) {
    auto* layer = new CCLayerColor;
    layer->initWithColor(color, width, height);
    layer->autorelease();
    return layer;
}

bool CCLayerColor::initWithColor(const ccColor4B& color, float width, float height) {
    // CCLayer::init sets the window size; the setContentSize below then replaces it with width x
    // height.
    CCLayer::init();
    m_tColor = ccc3(color.r, color.g, color.b);
    m_cOpacity = color.a;
    setContentSize(CCSize(width, height));
    return true;
}

void CCLayerColor::changeWidthAndHeight(float width, float height) { setContentSize(CCSize(width, height)); }

void CCLayerColor::draw() {
    // A zero or negative width or height draws nothing.
    if (m_obContentSize.width <= 0.0f || m_obContentSize.height <= 0.0f) return;
    glEnable(GL_BLEND);
    // The source colour is added as it is and the destination is scaled by one minus source alpha,
    // which suits colours already multiplied by their alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The rectangle spans from the node's origin to its content size, in the node's own space.
    ccDrawSolidRect(CCPointZero, CCPoint(m_obContentSize.width, m_obContentSize.height),
                    PremultipliedTint(m_tColor, m_cOpacity));
}

} // namespace cocos2d
