// Progress bars.
#include "CCProgressTimer.h"

#include "CCDrawingPrimitives.h"
#include "CCSprite.h"
#include "CCTexture2D.h"

#include <algorithm>

namespace cocos2d {

CCProgressTimer::CCProgressTimer() : m_tMidpoint(0.5f, 0.5f), m_tBarChangeRate(1.0f, 1.0f) {
    // A centred anchor, so the timer rotates and scales about the sprite's middle.
    m_obAnchorPoint = CCPoint(0.5f, 0.5f);
}

CCProgressTimer::~CCProgressTimer() { CC_SAFE_RELEASE(m_pSprite); }

CCProgressTimer* CCProgressTimer::create(CCSprite* sprite) {
    if (!sprite) return nullptr;
    auto* timer = new CCProgressTimer;
    // This reference is dropped in the destructor; the sprite is never added as a child.
    sprite->retain();
    timer->m_pSprite = sprite;
    // Copied once here; a later change to the sprite's size does not reach the timer.
    timer->setContentSize(sprite->getContentSize());
    timer->autorelease();
    return timer;
}

void CCProgressTimer::setPercentage(float percentage) {
    // Clamps first, so 150 becomes 100; setting the current value again requests no redraw.
    setShown(m_fPercentage, std::clamp(percentage, 0.0f, 100.0f));
}

void CCProgressTimer::setMidpoint(const CCPoint& midpoint) {
    // Unlike the percentage, both this and the change rate request a redraw even when the value is
    // unchanged.
    m_tMidpoint = CCPoint(std::clamp(midpoint.x, 0.0f, 1.0f), std::clamp(midpoint.y, 0.0f, 1.0f));
    shownChanged();
}

void CCProgressTimer::setBarChangeRate(const CCPoint& rate) {
    m_tBarChangeRate = CCPoint(std::clamp(rate.x, 0.0f, 1.0f), std::clamp(rate.y, 0.0f, 1.0f));
    shownChanged();
}

// Along each axis the shown span is 1 where the rate is 0 and the fraction where it is 1, centred on the
// midpoint and pushed back inside the sprite.
void CCProgressTimer::shownFractions(CCPoint* low, CCPoint* high) const {
    // Example: percentage 50, rate (1, 0), midpoint (0, 0) gives spans (0.5, 1); x runs -0.25 to
    // 0.25 and shifts to 0 to 0.5, y runs -0.5 to 0.5 and shifts to 0 to 1, so the left half
    // shows.
    const float fraction = m_fPercentage / 100.0f;
    const float spans[2] = {1.0f - m_tBarChangeRate.x + fraction * m_tBarChangeRate.x,
                            1.0f - m_tBarChangeRate.y + fraction * m_tBarChangeRate.y};
    const float middles[2] = {m_tMidpoint.x, m_tMidpoint.y};
    float from[2], to[2];
    for (int axis = 0; axis < 2; ++axis) {
        from[axis] = middles[axis] - spans[axis] / 2;
        to[axis] = middles[axis] + spans[axis] / 2;
        // Shifts the span rather than cutting it, so its length is kept whenever the span is at
        // most 1.
        if (from[axis] < 0.0f) {
            to[axis] -= from[axis];
            from[axis] = 0.0f;
        }
        if (to[axis] > 1.0f) {
            from[axis] -= to[axis] - 1.0f;
            to[axis] = 1.0f;
        }
    }
    *low = CCPoint(from[0], from[1]);
    *high = CCPoint(to[0], to[1]);
}

void CCProgressTimer::draw() {
    CCTexture2D* texture = m_pSprite ? m_pSprite->getTexture() : nullptr;
    // Nothing is drawn at 0 percent, without a sprite texture, or when the texture has no GL name.
    if (!texture || !texture->getName() || m_fPercentage <= 0.0f) return;
    CCPoint low, high;
    shownFractions(&low, &high);
    UseTintedTextureProgram(m_pSprite->getColor(), m_pSprite->getOpacity());
    const CCRect rect = m_pSprite->getTextureRect();
    const float w = rect.size.width, h = rect.size.height;
    const float texW = float(texture->getPixelsWide()), texH = float(texture->getPixelsHigh());
    // Fractions count from the sprite's bottom; the texture's rows from its top.
    const float s0 = (rect.origin.x + low.x * w) / texW, s1 = (rect.origin.x + high.x * w) / texW;
    // Rows flip: fraction 0 maps to origin.y + h. Example: rect (0, 0, 100, 50) on a 128 x 64
    // texture with low (0, 0) and high (0.5, 1) gives s from 0 to 50/128 and t from 50/64 at the
    // bottom to 0 at the top.
    const float tBottom = (rect.origin.y + (1.0f - low.y) * h) / texH;
    const float tTop = (rect.origin.y + (1.0f - high.y) * h) / texH;
    // Corners in the node's space in the order bottom-left, bottom-right, top-left, top-right,
    // matched pair by pair with texCoords.
    const GLfloat positions[8] = {low.x * w, low.y * h,  high.x * w, low.y * h,
                                  low.x * w, high.y * h, high.x * w, high.y * h};
    const GLfloat texCoords[8] = {s0, tBottom, s1, tBottom, s0, tTop, s1, tTop};
    ccDrawTexturedQuad(texture->getName(), positions, texCoords);
}

} // namespace cocos2d
