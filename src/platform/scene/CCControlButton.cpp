// Push buttons.
#include "CCControlButton.h"

#include "CCScale9Sprite.h"

namespace cocos2d::extension {

CCControlButton* CCControlButton::create(CCScale9Sprite* backgroundSprite) {
    if (!backgroundSprite) return nullptr;
    auto* button = new CCControlButton;
    button->init();
    button->m_backgroundSprite = backgroundSprite;
    button->addChild(backgroundSprite);
    button->needsLayout();
    button->autorelease();
    return button;
}

void CCControlButton::setPreferredSize(const CCSize& size) {
    m_preferredSize = size;
    needsLayout();
}

void CCControlButton::setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state) {
    CCScale9Sprite*& slot =
        state == CCControlStateHighlighted ? m_highlightedBackgroundSprite : m_backgroundSprite;
    if (sprite == slot || (!sprite && state != CCControlStateHighlighted)) return;
    if (slot) removeChild(slot, true);
    slot = sprite;
    if (sprite) addChild(sprite);
    needsLayout();
}

CCScale9Sprite* CCControlButton::getBackgroundSpriteForState(CCControlState state) const {
    if (state == CCControlStateHighlighted && m_highlightedBackgroundSprite)
        return m_highlightedBackgroundSprite;
    return m_backgroundSprite;
}

void CCControlButton::setHighlighted(bool highlighted) {
    CCControl::setHighlighted(highlighted);
    showStateBackground();
}

void CCControlButton::showStateBackground() {
    const bool alternate = isHighlighted() && m_highlightedBackgroundSprite;
    m_backgroundSprite->setVisible(!alternate);
    if (m_highlightedBackgroundSprite) m_highlightedBackgroundSprite->setVisible(alternate);
}

void CCControlButton::setColor(const ccColor3B& color) {
    CCControl::setColor(color);
    if (m_backgroundSprite) m_backgroundSprite->setColor(color);
    if (m_highlightedBackgroundSprite) m_highlightedBackgroundSprite->setColor(color);
}

void CCControlButton::needsLayout() {
    if (!m_backgroundSprite) return;
    const bool preferred = m_preferredSize.width > 0.0f && m_preferredSize.height > 0.0f;
    const CCSize size = preferred ? m_preferredSize : m_backgroundSprite->getOriginalSize();
    setContentSize(size);
    m_backgroundSprite->setPreferredSize(size);
    m_backgroundSprite->setPosition(CCPoint(size.width / 2, size.height / 2));
    if (m_highlightedBackgroundSprite) {
        m_highlightedBackgroundSprite->setPreferredSize(size);
        m_highlightedBackgroundSprite->setPosition(CCPoint(size.width / 2, size.height / 2));
    }
    showStateBackground();
}

bool CCControlButton::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    m_isPushed = true;
    m_wasInside = true;
    setHighlighted(true);
    sendActionsForControlEvents(CCControlEventTouchDown);
    return true;
}

void CCControlButton::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (!m_isPushed || !isEnabled() || isSelected()) return;
    const bool inside = isTouchInside(touch);
    setHighlighted(inside);
    if (inside)
        sendActionsForControlEvents(m_wasInside ? CCControlEventTouchDragInside
                                                : CCControlEventTouchDragEnter);
    else
        sendActionsForControlEvents(m_wasInside ? CCControlEventTouchDragExit
                                                : CCControlEventTouchDragOutside);
    m_wasInside = inside;
}

void CCControlButton::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    (void)event;
    m_isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(isTouchInside(touch) ? CCControlEventTouchUpInside
                                                     : CCControlEventTouchUpOutside);
}

void CCControlButton::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    (void)touch;
    (void)event;
    m_isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(CCControlEventTouchCancel);
}

} // namespace cocos2d::extension
