// Horizontal sliders.
#include "CCControlSlider.h"

#include "CCControlUtils.h"
#include "CCSprite.h"
#include "CCTouch.h"

#include <algorithm>

namespace cocos2d::extension {

// Each release balances the retain taken in initWithSprites; a pointer still null (init failed
// early) is skipped by the macro.
CCControlSlider::~CCControlSlider() {
    CC_SAFE_RELEASE(m_backgroundSprite);
    CC_SAFE_RELEASE(m_progressSprite);
    CC_SAFE_RELEASE(m_thumbSprite);
}

CCControlSlider* CCControlSlider::create(const char* backgroundFile, const char* progressFile,
                                         const char* thumbFile) {
    // The three sprites are made first, and any null one makes the overload below return nullptr.
    return create(CCSprite::create(backgroundFile), CCSprite::create(progressFile),
                  CCSprite::create(thumbFile));
}

CCControlSlider* CCControlSlider::create(CCSprite* background, CCSprite* progress, CCSprite* thumb) {
    if (!background || !progress || !thumb) return nullptr;
    auto* slider = new CCControlSlider;
    slider->initWithSprites(background, progress, thumb);
    slider->autorelease();
    return slider;
}

bool CCControlSlider::initWithSprites(CCSprite* background, CCSprite* progress, CCSprite* thumb) {
    if (!CCControl::init() || !background || !progress || !thumb) return false;
    ignoreAnchorPointForPosition(false);
    // One reference each, released in the destructor; this is apart from being children below.
    for (CCSprite* sprite : {background, progress, thumb}) sprite->retain();
    m_backgroundSprite = background;
    m_progressSprite = progress;
    m_thumbSprite = thumb;

    // The union is taken before any sprite is moved, so it uses the positions the sprites come
    // with: a 200×10 background and a 30×30 thumb, both centred on the origin, give 200×30, so the
    // middle line is at y 15.
    const CCRect box = CCControlUtils::CCRectUnion(background->boundingBox(), thumb->boundingBox());
    setContentSize(box.size);
    const float middle = box.size.height / 2;
    background->setAnchorPoint(CCPoint(0.5f, 0.5f));
    background->setPosition(CCPoint(box.size.width / 2, middle));
    addChild(background);
    // Anchored at its left middle so that narrowing its texture rectangle in needsLayout shortens
    // it from the right while the fill starts at x 0.
    progress->setAnchorPoint(CCPoint(0.0f, 0.5f));
    progress->setPosition(CCPoint(0.0f, middle));
    addChild(progress);
    // Only y is final here; setValue below runs needsLayout, which sets the thumb's x.
    thumb->setPosition(CCPoint(0.0f, middle));
    addChild(thumb);

    m_minimumValue = 0.0f;
    m_maximumValue = 1.0f;
    setValue(m_minimumValue);
    return true;
}

void CCControlSlider::setValue(float value) {
    // Clamps by min, then max: with 0 .. 1, 1.7 gives 1 and -0.2 gives 0.
    m_value = std::max(m_minimumValue, std::min(m_maximumValue, value));
    needsLayout();
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CCControlSlider::setMinimumValue(float value) {
    // Example: with maximum 1, a minimum of 3 moves the maximum to 4, and the value set again is
    // clamped up to 3.
    m_minimumValue = m_minimumAllowedValue = value;
    if (m_minimumValue >= m_maximumValue) m_maximumValue = m_minimumValue + 1.0f;
    setValue(m_value);
}

void CCControlSlider::setMaximumValue(float value) {
    m_maximumValue = m_maximumAllowedValue = value;
    if (m_maximumValue <= m_minimumValue) m_minimumValue = m_maximumValue - 1.0f;
    setValue(m_value);
}

void CCControlSlider::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    if (m_thumbSprite) m_thumbSprite->setOpacity(enabled ? 255 : 128);
}

bool CCControlSlider::isTouchInside(CCTouch* touch) const {
    // The bounding box is in the parent's space, so the touch is converted there; without a parent
    // the touch's own location is used.
    const CCPoint location = m_pParent ? m_pParent->convertTouchToNodeSpace(touch) : touch->getLocation();
    CCRect box = boundingBox();
    const float thumbWidth = m_thumbSprite ? m_thumbSprite->getContentSize().width : 0.0f;
    // Widened by a whole thumb and shifted left by half: a box from x 10 to 210 with a 20-wide
    // thumb covers 0 to 220.
    box.size.width += thumbWidth;
    box.origin.x -= thumbWidth / 2;
    return box.containsPoint(location);
}

void CCControlSlider::needsLayout() {
    if (!m_backgroundSprite || !m_progressSprite || !m_thumbSprite) return;
    const float range = m_maximumValue - m_minimumValue;
    // A zero range puts the thumb at the left end instead of dividing by zero. Example: range 0 ..
    // 10, value 2.5 and a 200-wide background give fraction 0.25 and x 50.
    const float fraction = range != 0.0f ? (m_value - m_minimumValue) / range : 0.0f;
    const float x = fraction * m_backgroundSprite->getContentSize().width;
    m_thumbSprite->setPositionX(x);
    // The rectangle is in the picture's pixels, which a progress sprite scaled along x draws that much
    // wider: the fill ends at the thumb, within the track, only when the rectangle is measured unscaled.
    const float scale = m_progressSprite->getScaleX();
    const CCRect rect = m_progressSprite->getTextureRect();
    // With that x of 50 and a horizontal scale of 2 the rectangle is 25 pixels wide, which draws
    // as 50; origin and height are kept.
    m_progressSprite->setTextureRect(
        CCRect(rect.origin.x, rect.origin.y, scale != 0.0f ? x / scale : 0.0f, rect.size.height));
}

CCPoint CCControlSlider::locationFromTouch(CCTouch* touch) const {
    CCPoint location = convertTouchToNodeSpace(touch);
    // A drag past either end reads as that end of the background; y is not clamped.
    location.x = std::clamp(location.x, 0.0f, m_backgroundSprite->getContentSize().width);
    return location;
}

float CCControlSlider::valueForLocation(const CCPoint& location) const {
    const float width = m_backgroundSprite->getContentSize().width;
    // Inverse of needsLayout's mapping: x 50 of 200 in 0 .. 10 gives 2.5, then the allowed range
    // clamps it; a zero-width background reads as the minimum.
    const float fraction = width > 0.0f ? location.x / width : 0.0f;
    const float value = m_minimumValue + fraction * (m_maximumValue - m_minimumValue);
    return std::max(m_minimumAllowedValue, std::min(m_maximumAllowedValue, value));
}

bool CCControlSlider::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    (void)event;
    // Declining the touch here means its moves and release are not delivered to this slider.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    sliderBegan(locationFromTouch(touch));
    return true;
}

void CCControlSlider::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    (void)event;
    sliderMoved(locationFromTouch(touch));
}

void CCControlSlider::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    (void)touch;
    (void)event;
    sliderEnded();
}

void CCControlSlider::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    (void)touch;
    (void)event;
    // Only the press state is undone; the value stays what the last move set.
    m_thumbSprite->setColor(ccWHITE);
    setSelected(false);
}

void CCControlSlider::sliderBegan(const CCPoint& location) {
    setSelected(true);
    m_thumbSprite->setColor(ccGRAY);
    setValue(valueForLocation(location));
}

void CCControlSlider::sliderMoved(const CCPoint& location) { setValue(valueForLocation(location)); }

void CCControlSlider::sliderEnded() {
    // Sends value changed once more, from the thumb's x, but only when the press selected the
    // control.
    if (isSelected()) setValue(valueForLocation(m_thumbSprite->getPosition()));
    m_thumbSprite->setColor(ccWHITE);
    setSelected(false);
}

} // namespace cocos2d::extension
