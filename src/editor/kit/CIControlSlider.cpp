// Vertical sliders.
#include "CIControlSlider.h"

#include "platform/scene/CCControlUtils.h"
#include "platform/scene/CCSprite.h"
#include "platform/scene/CCTouch.h"

#include <algorithm>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// Holds `next` in `slot` and lets the old sprite go.
void Hold(CCSprite*& slot, CCSprite* next) {
    // Retaining the new sprite before releasing the old keeps it alive even if the old reference
    // was its last, and the safe macros skip a null on either side.
    if (slot == next) return;
    CC_SAFE_RETAIN(next);
    CC_SAFE_RELEASE(slot);
    slot = next;
}

} // namespace

// Gives back the one reference that Hold took for each sprite.
CIControlSlider::~CIControlSlider() {
    CC_SAFE_RELEASE(m_pThumbSprite);
    CC_SAFE_RELEASE(m_pProgressSprite);
    CC_SAFE_RELEASE(m_pBackgroundSprite);
}

CIControlSlider* CIControlSlider::create(const char* backgroundFile, const char* progressFile,
                                         const char* thumbFile) {
    // A picture that cannot be loaded gives a null sprite, which the other create turns into
    // nullptr; the sprites that did load come autoreleased from CCSprite::create.
    return create(CCSprite::create(backgroundFile), CCSprite::create(progressFile),
                  CCSprite::create(thumbFile));
}

CIControlSlider* CIControlSlider::create(CCSprite* background, CCSprite* progress, CCSprite* thumb) {
    // The new slider starts with one reference: on failure release frees it, on success
    // autorelease hands it to the pool.
    auto* slider = new CIControlSlider;
    if (!slider->initWithSprites(background, progress, thumb)) {
        slider->release();
        return nullptr;
    }
    slider->autorelease();
    return slider;
}

// A slider nobody gives a range still answers touches over its whole 0 .. 1: the allowed range starts
// there rather than at 0 .. 0, where every touch would set 0.
bool CIControlSlider::initWithSprites(CCSprite* background, CCSprite* progress, CCSprite* thumb) {
    // The sprites are checked before CCControl::init, so a null sprite returns false without
    // initialising the control.
    if (!background || !progress || !thumb || !CCControl::init()) return false;
    ignoreAnchorPointForPosition(false);
    setBackgroundSprite(background);
    setProgressSprite(progress);
    setThumbSprite(thumb);

    // For fresh sprites centred on the origin, a 20 by 100 background and a 30 by 30 thumb give a
    // union from -15 to 15 and from -50 to 50, so the content size is 30 by 100.
    const CCSize box = CCControlUtils::CCRectUnion(background->boundingBox(), thumb->boundingBox()).size;
    setContentSize(box);
    background->setAnchorPoint(CCPoint(0.5f, 0.5f));
    background->setPosition(CCPoint(box.width / 2, box.height / 2));
    addChild(background);
    // Anchored at its bottom middle, the progress picture stands on the slider's bottom edge.
    progress->setAnchorPoint(CCPoint(0.5f, 0.0f));
    progress->setPosition(CCPoint(box.width / 2, 0.0f));
    addChild(progress);
    // Only x is final here; y comes from needsLayout through the setValue below.
    thumb->setPosition(CCPoint(box.width / 2, 0.0f));
    addChild(thumb);

    // The fields are set directly, not through the setters, so the only value changed sent during
    // init comes from setValue(0).
    m_fMinimumValue = m_fMinimumAllowedValue = 0.0f;
    m_fMaximumValue = m_fMaximumAllowedValue = 1.0f;
    setValue(0.0f);
    return true;
}

void CIControlSlider::setValue(float value) {
    // With a range of 0 .. 1, a value of 1.4 is stored as 1 and -0.2 as 0.
    m_fValue = std::max(m_fMinimumValue, std::min(m_fMaximumValue, value));
    needsLayout();
    // Sent even when the value did not change.
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CIControlSlider::setMinimumValue(float value) {
    m_fMinimumValue = m_fMinimumAllowedValue = value;
    // Setting a minimum of 5 while the maximum is 1 moves the maximum to 6. The maximum allowed
    // value stays where it was, so touches still stop there.
    if (m_fMinimumValue >= m_fMaximumValue) m_fMaximumValue = m_fMinimumValue + 1.0f;
    setValue(m_fValue);
}

void CIControlSlider::setMaximumValue(float value) {
    m_fMaximumValue = m_fMaximumAllowedValue = value;
    if (m_fMaximumValue <= m_fMinimumValue) m_fMinimumValue = m_fMaximumValue - 1.0f;
    setValue(m_fValue);
}

void CIControlSlider::setThumbSprite(CCSprite* sprite) { Hold(m_pThumbSprite, sprite); }

void CIControlSlider::setProgressSprite(CCSprite* sprite) { Hold(m_pProgressSprite, sprite); }

void CIControlSlider::setBackgroundSprite(CCSprite* sprite) { Hold(m_pBackgroundSprite, sprite); }

void CIControlSlider::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    // 128 is about half of full opacity.
    if (m_pThumbSprite) m_pThumbSprite->setOpacity(enabled ? 255 : 128);
}

void CIControlSlider::needsLayout() {
    // Without all three sprites there is nothing to place yet.
    if (!m_pThumbSprite || !m_pProgressSprite || !m_pBackgroundSprite) return;
    const float range = m_fMaximumValue - m_fMinimumValue;
    // With a range of 0 .. 1, a value of 0.25 and a 200-point background, the thumb's centre goes
    // to y 50. An empty range puts it at 0.
    const float fraction = range != 0.0f ? (m_fValue - m_fMinimumValue) / range : 0.0f;
    m_pThumbSprite->setPositionY(fraction * backgroundHeight());
}

bool CIControlSlider::isTouchInside(CCTouch* touch) const {
    // boundingBox is in the parent's space, so the touch is converted there too. Without a parent,
    // the touch's own location is used.
    const CCPoint location = m_pParent ? m_pParent->convertTouchToNodeSpace(touch) : touch->getLocation();
    CCRect box = boundingBox();
    const float thumbHeight = m_pThumbSprite ? m_pThumbSprite->getContentSize().height : 0.0f;
    // With a 100-point box and a 30-point thumb, the box becomes 130 tall and starts 15 points
    // lower.
    box.size.height += thumbHeight;
    box.origin.y -= thumbHeight / 2;
    return box.containsPoint(location);
}

CCPoint CIControlSlider::locationFromTouch(CCTouch* touch) const {
    // Only y is clamped; x stays where the touch was.
    CCPoint location = convertTouchToNodeSpace(touch);
    location.y = std::clamp(location.y, 0.0f, backgroundHeight());
    return location;
}

float CIControlSlider::valueForLocation(const CCPoint& location) const {
    const float height = backgroundHeight();
    // With a 200-point background and a touch at y 150, the fraction is 0.75, so a range of 0 .. 1
    // gives 0.75 before the allowed-range clamp.
    const float fraction = height > 0.0f ? location.y / height : 0.0f;
    const float value = m_fMinimumValue + (m_fMaximumValue - m_fMinimumValue) * fraction;
    return std::max(m_fMinimumAllowedValue, std::min(m_fMaximumAllowedValue, value));
}

float CIControlSlider::backgroundHeight() const {
    return m_pBackgroundSprite ? m_pBackgroundSprite->getContentSize().height : 0.0f;
}

bool CIControlSlider::ccTouchBegan(CCTouch* touch, CCEvent*) {
    // The thumb is checked first because sliderBegan colours it. A refused touch is left for
    // controls behind the slider.
    if (!m_pThumbSprite || !isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    sliderBegan(locationFromTouch(touch));
    return true;
}

void CIControlSlider::ccTouchMoved(CCTouch* touch, CCEvent*) { sliderMoved(locationFromTouch(touch)); }

void CIControlSlider::ccTouchEnded(CCTouch*, CCEvent*) { sliderEnded(); }

// Unlike a release, a cancel sends no value changed.
void CIControlSlider::ccTouchCancelled(CCTouch*, CCEvent*) { endPress(); }

void CIControlSlider::sliderBegan(const CCPoint& location) {
    setSelected(true);
    // endPress turns the thumb white again.
    m_pThumbSprite->setColor(ccGRAY);
    setValue(valueForLocation(location));
}

void CIControlSlider::sliderMoved(const CCPoint& location) { setValue(valueForLocation(location)); }

void CIControlSlider::sliderEnded() {
    // The thumb's y maps back to the value it was laid out for, so the release sends value changed
    // once more with that value, clamped again to the allowed range.
    if (isSelected() && m_pThumbSprite) setValue(valueForLocation(m_pThumbSprite->getPosition()));
    endPress();
}

void CIControlSlider::endPress() {
    if (m_pThumbSprite) m_pThumbSprite->setColor(ccWHITE);
    setSelected(false);
}
