// Panel title bars.
#include "CIPanelBar.h"

#include "CIPanel.h"
#include "CIPanelDelegate.h"
#include "kit_pictures.h"

#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCTouch.h"

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

constexpr int kButtonTouchPriority = -10;

CCRect BarInsets(float width, float height) { return CCRect(5, 0, width - 10, height - 5); }
} // namespace

CIPanelBar::CIPanelBar() {
    setTouchEnabled(true);
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(-2);
}

CIPanelBar::~CIPanelBar() { removeAllChildren(); }

void CIPanelBar::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    // The background is made by the first layout of a style with pictures and only placed afterwards.
    if (PanelStyleHasBar(m_eStyle) && !m_pBackground) {
        const char* picture = m_eStyle == kPanelStyleNormal ? "cipanel_bar.png" : "cipanel_bar2.png";
        m_pBackground = NineSliceFromPicture(picture, BarInsets);
        if (m_pBackground) {
            m_pBackground->setAnchorPoint(CCPoint(0.5f, 0.5f));
            addChild(m_pBackground, -2);
        }
    }
    if (m_pBackground) {
        m_pBackground->setPosition(CCPoint(size.width / 2, size.height / 2));
        m_pBackground->setPreferredSize(size);
    }
    layOutButtons(size);
}

// The buttons are made on the first layout and placed on every one: close at the left end, done at the
// right end in the bar's lower half.
void CIPanelBar::layOutButtons(const CCSize& size) {
    const float s = size.height / 2;
    if (!m_pCloseButton)
        m_pCloseButton = makeButton("cipanel_close.png", cccontrol_selector(CIPanelBar::onClosePanel));
    if (!m_pDoneButton && !m_bDoneRemoved)
        m_pDoneButton = makeButton("Icon.png", cccontrol_selector(CIPanelBar::onDonePanel));
    if (m_pCloseButton) {
        m_pCloseButton->setPreferredSize(CCSize(s, s));
        m_pCloseButton->setPosition(CCPoint(5 + s / 2, size.height / 2));
    }
    if (m_pDoneButton) {
        m_pDoneButton->setPreferredSize(CCSize(s, s));
        m_pDoneButton->setPosition(CCPoint(size.width - s / 2, s / 2));
    }
}

// A button over the whole picture, answering touch-up-inside, before the bar in the touch order.
CCControlButton* CIPanelBar::makeButton(const char* picture, SEL_CCControlHandler action) {
    CCControlButton* button = CCControlButton::create(WholePictureNineSlice(picture));
    if (!button) return nullptr;
    addChild(button, 0);
    button->addTargetWithActionForControlEvents(this, action, CCControlEventTouchUpInside);
    button->setTouchPriority(kButtonTouchPriority);
    return button;
}

void CIPanelBar::setTitle(const char* text) {
    if (!PanelStyleHasBar(m_eStyle)) return;
    if (!m_pTitle) {
        m_pTitle = CCLabelTTF::create(text, "Arial", m_eStyle == kPanelStyleNormal ? 13 : 12);
        m_pTitle->setPosition(CCPoint(getContentSize().width / 2, getContentSize().height / 2));
        m_pTitle->setColor(ccBLACK);
        addChild(m_pTitle, 1);
    }
    m_pTitle->setString(text);
}

void CIPanelBar::setActive(bool active) {
    if (m_pBackground) m_pBackground->setColor(active ? ccc3(192, 192, 192) : ccc3(211, 211, 211));
}

void CIPanelBar::removeButtonDone() {
    m_bDoneRemoved = true;
    if (!m_pDoneButton) return;
    removeChild(m_pDoneButton, true);
    m_pDoneButton = nullptr;
}

void CIPanelBar::onClosePanel(CCObject*, CCControlEvent) {
    if (m_pContainer) m_pContainer->closePanel();
}

void CIPanelBar::onDonePanel(CCObject*, CCControlEvent) {
    if (m_pContainer && m_pContainer->getPanelDelegate())
        m_pContainer->getPanelDelegate()->donePanel(m_pContainer);
}

void CIPanelBar::onMinimizePanel(CCObject*, CCControlEvent) {
    if (m_pContainer && m_pContainer->getPanelDelegate())
        m_pContainer->getPanelDelegate()->minimizePanel(m_pContainer);
}

void CIPanelBar::onResizePanel(CCObject*, CCControlEvent) {
    if (m_pContainer && m_pContainer->getPanelDelegate())
        m_pContainer->getPanelDelegate()->resizePanel(m_pContainer);
}

CCRect CIPanelBar::rect() const { return CCRect(0, 0, getContentSize().width, getContentSize().height); }

bool CIPanelBar::containsTouchLocation(CCTouch* touch) const {
    return rect().containsPoint(convertTouchToNodeSpace(touch));
}

bool CIPanelBar::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (m_nReady != 1 || !containsTouchLocation(touch)) return false;
    m_nReady = 0;
    m_ptCurrent = touch->getLocation();
    return true;
}

// The panel moves with the pointer as long as it stays inside the visible area with its top 50 points
// below the area's top; a refused step leaves it in place (the points still advance, so it does not jump
// when the pointer comes back).
void CIPanelBar::ccTouchMoved(CCTouch* touch, CCEvent*) {
    m_ptPrevious = m_ptCurrent;
    m_ptCurrent = touch->getLocation();
    if (!m_pContainer) return;
    const CCPoint candidate = m_pContainer->getPosition() + (m_ptCurrent - m_ptPrevious);
    const CCSize visible = CCDirector::sharedDirector()->getVisibleSize();
    const CCSize panel = m_pContainer->getContentSize();
    if (candidate.x < 0 || candidate.x > visible.width - panel.width) return;
    if (candidate.y < 0 || candidate.y > visible.height - panel.height - 50) return;
    m_pContainer->setPosition(candidate);
    m_pContainer->addMouseTrackingArea();
}

void CIPanelBar::ccTouchEnded(CCTouch*, CCEvent*) { m_nReady = 1; }

void CIPanelBar::ccTouchCancelled(CCTouch*, CCEvent*) { m_nReady = 1; }
