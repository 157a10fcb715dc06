// The title bar of a floating panel: dragging it moves the panel (kept inside the visible area), its
// close button asks the panel to close, its done button reports done to the panel's delegate; it shows a
// title and an active or inactive tint.
//
// The bar takes touches one at a time at priority -2, before the panel under it (0); its buttons take
// -10. A drag is tracked from a touch that begins on the bar while no other drag is going on.
//
// Ownership: the panel owns the bar; the bar's pictures, buttons and label are its children; the
// container pointer is not owned. Thread: main only.
#pragma once

#include "platform/scene/CCControl.h"
#include "platform/scene/CCLayer.h"

namespace cocos2d {
class CCLabelTTF;
namespace extension {
class CCControlButton;
class CCScale9Sprite;
} // namespace extension
} // namespace cocos2d

class CIPanel;

// Panel styles: 0 with a 23-point bar, 1 with a 20-point bar; any other value has no bar, pictures or
// title.
enum tagPanelStyle : int {
    kPanelStyleNormal = 0,
    kPanelStyleCompact = 1,
};
// Whether a panel of `style` has a bar (with its pictures and title).
inline bool PanelStyleHasBar(tagPanelStyle style) {
    return style == kPanelStyleNormal || style == kPanelStyleCompact;
}

class CIPanelBar : public cocos2d::CCLayer {
public:
    CIPanelBar();
    ~CIPanelBar() override;

    void setContainer(CIPanel* panel) { m_pContainer = panel; }
    void setStyle(tagPanelStyle style) { m_eStyle = style; }
    // Lays the bar out (background, close and done buttons) for its new size.
    void setContentSize(const cocos2d::CCSize& size) override;
    // Styles 0 and 1 only: the first call makes the black label at the bar's centre.
    void setTitle(const char* text);
    void setActive(bool active);
    // Removes the done button for good.
    void removeButtonDone();

    void onClosePanel(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onDonePanel(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onMinimizePanel(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onResizePanel(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);

    cocos2d::CCRect rect() const;
    bool containsTouchLocation(cocos2d::CCTouch* touch) const;
    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchMoved(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchEnded(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    // A cancelled drag ends like a finished one, so the bar can be dragged again.
    void ccTouchCancelled(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;

    cocos2d::extension::CCControlButton* getCloseButton() const { return m_pCloseButton; }
    cocos2d::extension::CCControlButton* getDoneButton() const { return m_pDoneButton; }
    cocos2d::CCLabelTTF* getTitleLabel() const { return m_pTitle; }
    cocos2d::extension::CCScale9Sprite* getBackground() const { return m_pBackground; }

private:
    void layOutButtons(const cocos2d::CCSize& size);
    cocos2d::extension::CCControlButton* makeButton(const char* picture,
                                                    cocos2d::extension::SEL_CCControlHandler action);

    int m_nReady = 1; // 1 idle, 0 dragging
    cocos2d::CCPoint m_ptCurrent;
    cocos2d::CCPoint m_ptPrevious;
    cocos2d::extension::CCControlButton* m_pCloseButton = nullptr;
    cocos2d::extension::CCControlButton* m_pDoneButton = nullptr;
    bool m_bDoneRemoved = false;
    CIPanel* m_pContainer = nullptr;
    cocos2d::CCLabelTTF* m_pTitle = nullptr;
    cocos2d::extension::CCScale9Sprite* m_pBackground = nullptr;
    tagPanelStyle m_eStyle = kPanelStyleNormal;
};
