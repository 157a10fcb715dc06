// Push buttons.
#include "CCControlButton.h"

#include "CCScale9Sprite.h"
#include "CCScaleTo.h"

namespace cocos2d::extension {

CCControlButton* CCControlButton::create(CCScale9Sprite* backgroundSprite) {
    // A null background returns before anything is allocated.
    if (!backgroundSprite) return nullptr;
    auto* button = new CCControlButton;
    // The control setup runs before the background is added, so init's zero content size is
    // replaced by needsLayout below.
    button->init();
    button->m_backgroundSprite = backgroundSprite;
    button->addChild(backgroundSprite);
    button->needsLayout();
    button->autorelease();
    return button;
}

void CCControlButton::setPreferredSize(const CCSize& size) {
    // Only a size of exactly (0, 0) sets the flag. needsLayout uses the preferred size only when
    // both sides are above 0, so (100, 0) clears the flag yet still lays out at the background's
    // original size.
    m_doesAdjustBackgroundImage = size.width == 0.0f && size.height == 0.0f;
    m_preferredSize = size;
    needsLayout();
}

void CCControlButton::setAdjustBackgroundImage(bool adjust) {
    m_doesAdjustBackgroundImage = adjust;
    needsLayout();
}

void CCControlButton::setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state) {
    CCScale9Sprite*& slot =
        state == CCControlStateHighlighted ? m_highlightedBackgroundSprite : m_backgroundSprite;
    // Setting the same sprite again does nothing, and a null normal background is refused.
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
    // Any zoom still running is stopped, so two scale actions never fight over the button's scale.
    stopActionByTag(kCCControlButtonZoomActionTag);
    needsLayout();
    if (!m_zoomOnTouchDown) return;
    // Example: a highlighted, enabled, unselected button goes to 1.1; any change to one of these
    // three returns it to 1.0.
    const float scale = isHighlighted() && isEnabled() && !isSelected() ? 1.1f : 1.0f;
    // Off the scene the action would wait, holding the button, until it runs: the size is set at once.
    if (!isRunning()) {
        setScale(scale);
        return;
    }
    CCAction* zoom = CCScaleTo::create(0.05f, scale);
    zoom->setTag(kCCControlButtonZoomActionTag);
    runAction(zoom);
}

void CCControlButton::setSelected(bool selected) {
    CCControl::setSelected(selected);
    needsLayout();
}

void CCControlButton::showStateBackground() {
    // The highlighted background replaces the normal one only while highlighted and only if it
    // exists.
    const bool alternate = isHighlighted() && m_highlightedBackgroundSprite;
    m_backgroundSprite->setVisible(!alternate);
    if (m_highlightedBackgroundSprite) m_highlightedBackgroundSprite->setVisible(alternate);
}

void CCControlButton::setColor(const ccColor3B& color) {
    CCControl::setColor(color);
    if (m_backgroundSprite) m_backgroundSprite->setColor(color);
    if (m_highlightedBackgroundSprite) m_highlightedBackgroundSprite->setColor(color);
}

void CCControlButton::setOpacity(unsigned char opacity) {
    CCControl::setOpacity(opacity);
    // Every child that takes an opacity gets it, including any that are not backgrounds.
    for (CCNode* child : m_children)
        if (auto* tinted = dynamic_cast<CCRGBAProtocol*>(child)) tinted->setOpacity(opacity);
    // A background of the state not shown is not a child.
    if (m_backgroundSprite) m_backgroundSprite->setOpacity(opacity);
    if (m_highlightedBackgroundSprite) m_highlightedBackgroundSprite->setOpacity(opacity);
}

void CCControlButton::needsLayout() {
    if (!m_backgroundSprite) return;
    // Both sides must be above 0; otherwise the normal background's original size is used.
    const bool preferred = m_preferredSize.width > 0.0f && m_preferredSize.height > 0.0f;
    const CCSize size = preferred ? m_preferredSize : m_backgroundSprite->getOriginalSize();
    setContentSize(size);
    m_backgroundSprite->setPreferredSize(size);
    // Both backgrounds are placed at the centre of the content size.
    m_backgroundSprite->setPosition(CCPoint(size.width / 2, size.height / 2));
    if (m_highlightedBackgroundSprite) {
        m_highlightedBackgroundSprite->setPreferredSize(size);
        m_highlightedBackgroundSprite->setPosition(CCPoint(size.width / 2, size.height / 2));
    }
    // Every layout also settles which background is visible, so highlight and selection changes go
    // through needsLayout.
    showStateBackground();
}

bool CCControlButton::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    (void)event;
    // Returning false leaves the touch unclaimed, so this button gets no further moves or end for
    // it.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    m_isPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(CCControlEventTouchDown);
    return true;
}

// Inside or outside is told by the highlight: set while the touch is over the button.
void CCControlButton::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    (void)event;
    // A disabled or selected button, or one that is not pushed, only loses its highlight and sends
    // no event.
    if (!m_isPushed || !isEnabled() || isSelected()) {
        if (isHighlighted()) setHighlighted(false);
        return;
    }
    const bool inside = isTouchInside(touch);
    // The highlight acts as the last known inside state: off to on is an enter, on while inside is
    // a drag inside, on to off is an exit, and off while outside is a drag outside.
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(CCControlEventTouchDragEnter);
    } else if (inside) {
        sendActionsForControlEvents(CCControlEventTouchDragInside);
    } else if (isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(CCControlEventTouchDragExit);
    } else {
        sendActionsForControlEvents(CCControlEventTouchDragOutside);
    }
}

void CCControlButton::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    (void)event;
    m_isPushed = false;
    // The highlight is cleared before the event is sent, so handlers see the button back in its
    // normal state.
    setHighlighted(false);
    sendActionsForControlEvents(isTouchInside(touch) ? CCControlEventTouchUpInside
                                                     : CCControlEventTouchUpOutside);
}

void CCControlButton::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    (void)touch;
    (void)event;
    m_isPushed = false;
    setHighlighted(false);
    // A cancel always ends the push and sends TouchCancel, wherever the touch is.
    sendActionsForControlEvents(CCControlEventTouchCancel);
}

} // namespace cocos2d::extension
