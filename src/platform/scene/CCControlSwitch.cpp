// On/off switches.
#include "CCControlSwitch.h"

#include "CCAction.h"
#include "CCDrawingPrimitives.h"
#include "CCSprite.h"
#include "CCTouch.h"
#include "kazmath.h"

#include <algorithm>

namespace cocos2d::extension {

namespace {

// Tag by which a running slide is found and stopped before another starts or a drag takes over.
constexpr int kSlideActionTag = 0x5157; // the strip's slide, replaced by the next one

// Slides a switch's strip from where it is to an offset.
class SlideTo : public CCActionInterval {
public:
    static SlideTo* create(float duration, float to) {
        auto* action = new SlideTo;
        action->initWithDuration(duration);
        action->m_to = to;
        action->setTag(kSlideActionTag);
        action->autorelease();
        return action;
    }
    void startWithTarget(CCNode* target) override {
        CCActionInterval::startWithTarget(target);
        // Read when the slide starts, not when it is made, so it continues from the strip's
        // current offset.
        m_from = static_cast<CCControlSwitch*>(target)->getSliderXPosition();
    }
    void update(float time) override {
        // time runs 0 to 1: sliding from -85 to 0, at 0.5 the offset is -42.5; setSliderXPosition
        // clamps and lays out.
        if (auto* owner = static_cast<CCControlSwitch*>(m_pTarget))
            owner->setSliderXPosition(m_from + (m_to - m_from) * time);
    }

private:
    float m_from = 0.0f;
    float m_to = 0.0f;
};

} // namespace

CCControlSwitch::~CCControlSwitch() {
    CC_SAFE_RELEASE(m_pMaskSprite);
    CC_SAFE_RELEASE(m_pOnSprite);
    CC_SAFE_RELEASE(m_pOffSprite);
    CC_SAFE_RELEASE(m_pThumbSprite);
}

CCControlSwitch* CCControlSwitch::create(CCSprite* mask, CCSprite* on, CCSprite* off, CCSprite* thumb) {
    if (!mask || !on || !off || !thumb) return nullptr;
    auto* control = new CCControlSwitch;
    control->initWithMaskSprite(mask, on, off, thumb);
    control->autorelease();
    return control;
}

bool CCControlSwitch::initWithMaskSprite(CCSprite* mask, CCSprite* on, CCSprite* off, CCSprite* thumb) {
    if (!CCControl::init() || !mask || !on || !off || !thumb) return false;
    // One reference each; the mask is never added as a child and serves only for the size.
    for (CCSprite* sprite : {mask, on, off, thumb}) sprite->retain();
    m_pMaskSprite = mask;
    m_pOnSprite = on;
    m_pOffSprite = off;
    m_pThumbSprite = thumb;
    setContentSize(mask->getContentSize());
    m_fOnPosition = 0.0f;
    // Example: an "on" picture 100 wide and a thumb 30 wide give an off offset of -85.
    m_fOffPosition = -on->getContentSize().width + thumb->getContentSize().width / 2;
    addChild(on);
    addChild(off);
    addChild(thumb);
    m_bOn = true;
    // Places the strip at the on offset without sending value changed, unlike setOn.
    setSliderXPosition(m_fOnPosition);
    return true;
}

void CCControlSwitch::setOn(bool on, bool animated) {
    m_bOn = on;
    // Any slide still running is stopped so two actions do not both move the offset.
    stopActionByTag(kSlideActionTag);
    const float to = on ? m_fOnPosition : m_fOffPosition;
    if (animated)
        runAction(SlideTo::create(0.2f, to));
    else
        setSliderXPosition(to);
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CCControlSwitch::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    for (CCSprite* part : {m_pOnSprite, m_pOffSprite, m_pThumbSprite})
        if (part) part->setOpacity(enabled ? 255 : 128);
}

void CCControlSwitch::setSliderXPosition(float x) {
    m_fSliderXPosition = std::clamp(x, m_fOffPosition, m_fOnPosition);
    layoutParts();
}

void CCControlSwitch::layoutParts() {
    if (!m_pOnSprite) return;
    const float middle = m_obContentSize.height / 2, onWidth = m_pOnSprite->getContentSize().width;
    // The "on" picture is centred at half its width from the offset, the thumb at its right edge,
    // the "off" picture just after; with a 100-wide "on" picture and offset -85 the thumb sits at
    // 15.
    m_pOnSprite->setPosition(CCPoint(onWidth / 2 + m_fSliderXPosition, middle));
    m_pOffSprite->setPosition(
        CCPoint(onWidth + m_pOffSprite->getContentSize().width / 2 + m_fSliderXPosition, middle));
    m_pThumbSprite->setPosition(CCPoint(onWidth + m_fSliderXPosition, middle));
}

bool CCControlSwitch::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    m_bMoved = false;
    // The touch's distance from the offset is kept so a drag moves the strip by the finger's
    // travel without jumping.
    m_fInitialTouchXPosition = convertTouchToNodeSpace(touch).x - m_fSliderXPosition;
    m_pThumbSprite->setColor(ccGRAY);
    return true;
}

void CCControlSwitch::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    (void)event;
    m_bMoved = true;
    stopActionByTag(kSlideActionTag);
    setSliderXPosition(convertTouchToNodeSpace(touch).x - m_fInitialTouchXPosition);
}

void CCControlSwitch::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    (void)event;
    endPress(touch);
}

void CCControlSwitch::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    (void)event;
    endPress(touch);
}

// A drag decides by the thumb's side of the window, a tap toggles.
void CCControlSwitch::endPress(CCTouch* touch) {
    (void)touch;
    m_pThumbSprite->setColor(ccWHITE);
    // Example: in a 100-wide window a thumb dragged to x 60 turns on, one at 40 turns off; both
    // slide to the end and send value changed.
    if (m_bMoved)
        setOn(m_pThumbSprite->getPositionX() >= m_obContentSize.width / 2, true);
    else
        setOn(!m_bOn, true);
}

void CCControlSwitch::visit() {
    if (!m_bVisible) return;
    // visit is replaced whole, so the node's transform is pushed and applied here and the three
    // parts are drawn in this order.
    kmGLPushMatrix();
    transform();
    {
        // The clip object lives only to the closing brace, so it covers the strip's two pictures
        // and not the thumb.
        ccClipToRect clip(m_obContentSize.width, m_obContentSize.height);
        m_pOnSprite->visit();
        m_pOffSprite->visit();
    }
    m_pThumbSprite->visit();
    kmGLPopMatrix();
}

} // namespace cocos2d::extension
