// Floating panels.
#include "CIPanel.h"

#include "CIPanelDelegate.h"
#include "CIToolTip.h"
#include "kit_pictures.h"

#include "editor/host/bridge.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCTouchDispatcher.h"

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// The shadow border of the background picture lies outside the panel.
constexpr float kShadow = 77;

// For a width and height of 300, this gives the centre rect 77, 77, 146, 146.
CCRect BackgroundInsets(float width, float height) {
    return CCRect(kShadow, kShadow, width - 2 * kShadow, height - 2 * kShadow);
}
// The backdrop keeps a 5-point border out of the stretch.
CCRect BackdropInsets(float width, float height) { return CCRect(5, 5, width - 10, height - 10); }

} // namespace

// The bar sits at z 1, above the background (-10) and the backdrop (-1). The panel's priority 0
// comes after the bar's -2, so a touch on the bar goes to the bar first.
CIPanel::CIPanel() : m_pPanelBar(new CIPanelBar), m_pToolTip(new CIToolTip(this)) {
    addChild(m_pPanelBar, 1);
    m_pPanelBar->setContainer(this);
    setTouchEnabled(true);
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(0);
}

// removeAllChildren drops the reference that addChild took on the bar, and the final release drops
// the one from new.
CIPanel::~CIPanel() {
    m_pToolTip->release();
    removeAllChildren();
    m_pPanelBar->release();
}

void CIPanel::setPosition(const CCPoint& position) {
    // The base move comes first, so the tracking area and the tooltips see the new position.
    CCLayer::setPosition(position);
    addMouseTrackingArea();
    m_pToolTip->Refresh(true);
}

void CIPanel::setPosition(float x, float y) { setPosition(CCPoint(x, y)); }

// Each single-axis setter goes through setPosition(const CCPoint&), so every move announces the
// tracking area.
void CIPanel::setPositionX(float x) { setPosition(CCPoint(x, getPositionY())); }

void CIPanel::setPositionY(float y) { setPosition(CCPoint(getPositionX(), y)); }

void CIPanel::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    // A style without a bar gets neither a bar layout nor backgrounds; only the size is stored.
    if (!PanelStyleHasBar(m_eStyle)) return;
    const float bar = getPanelBarHeight();
    // A normal panel 300 points tall puts its 23-point bar at y 277.
    m_pPanelBar->setPosition(CCPoint(0, size.height - bar));
    m_pPanelBar->setContentSize(CCSize(size.width, bar));

    makeBackgrounds();
    const CCPoint centre(size.width / 2, size.height / 2);
    if (m_pBackground) {
        m_pBackground->setPosition(centre);
        // A 200 by 300 panel gets a 354 by 454 background; centred, it leaves 77 points of shadow
        // beyond each edge.
        m_pBackground->setPreferredSize(CCSize(size.width + 2 * kShadow, size.height + 2 * kShadow));
    }
    if (m_pContent) {
        m_pContent->setPosition(centre);
        m_pContent->setPreferredSize(size);
    }
}

// Made by the first layout of a style with pictures, in that style; later layouts only place them.
void CIPanel::makeBackgrounds() {
    const bool normal = m_eStyle == kPanelStyleNormal;
    if (!m_pBackground) {
        // The style is read when the pictures are made, so a later setStyle keeps these pictures.
        // If a picture gives nothing, the next layout tries again.
        m_pBackground = NineSliceFromPicture(normal ? "cipanel_background.png" : "cipanel_background2.png",
                                             BackgroundInsets);
        if (m_pBackground) {
            m_pBackground->setAnchorPoint(CCPoint(0.5f, 0.5f));
            addChild(m_pBackground, -10);
        }
    }
    if (!m_pContent) {
        m_pContent =
            NineSliceFromPicture(normal ? "cipanel_content.png" : "cipanel_content2.png", BackdropInsets);
        if (m_pContent) {
            m_pContent->setAnchorPoint(CCPoint(0.5f, 0.5f));
            // Only the normal style's backdrop is tinted grey.
            if (normal) m_pContent->setColor(ccc3(199, 199, 199));
            addChild(m_pContent, -1);
        }
    }
}

bool CIPanel::ccTouchBegan(CCTouch* touch, CCEvent*) { return containsTouchLocation(touch); }

void CIPanel::registerWithTouchDispatcher() {
    // true makes the dispatcher swallow each touch that ccTouchBegan claims.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, getTouchPriority(), true);
}

int CIPanel::setParentLayer(CCLayer* layer) {
    // The panel leaves its old parent only when that parent differs and has a child with the
    // panel's tag; false keeps the panel's actions. enable(true) then adds it to the new parent.
    if (m_pParentLayer != layer && m_pParentLayer && m_pParentLayer->getChildByTag(getTag()))
        m_pParentLayer->removeChild(this, false);
    m_pParentLayer = layer;
    enable(true);
    return 0;
}

int CIPanel::enable(bool on) {
    if (on) {
        if (m_pParentLayer && !m_pParentLayer->getChildByTag(getTag())) m_pParentLayer->addChild(this, 1);
        m_pToolTip->Refresh(true);
        addMouseTrackingArea();
        return 0;
    }
    m_pToolTip->Refresh(false);
    // This calls the bridge function directly, the same one that removeMouseTrackingArea wraps.
    if (!m_sClassName.empty()) ::removeMouseTrackingArea(m_sClassName.c_str());
    if (m_pParentLayer && m_pParentLayer->getChildByTag(getTag())) m_pParentLayer->removeChild(this, false);
    return 0;
}

int CIPanel::addToolTip(CCLayer* control, std::string text) {
    m_pToolTip->AddToolTip(control, std::move(text));
    m_pToolTip->Refresh(true);
    return 0;
}

float CIPanel::getPanelBarHeight() const {
    // kPanelStyleNormal gives 23, kPanelStyleCompact gives 20, and any other style gives 0.
    return m_eStyle == kPanelStyleNormal ? 23.0f : m_eStyle == kPanelStyleCompact ? 20.0f : 0.0f;
}

CCRect CIPanel::rect() const { return CCRect(0, 0, getContentSize().width, getContentSize().height); }

bool CIPanel::containsTouchLocation(CCTouch* touch) const {
    return rect().containsPoint(convertTouchToNodeSpace(touch));
}

void CIPanel::removeButtonDone() { m_pPanelBar->removeButtonDone(); }

void CIPanel::setTitle(const char* text) { m_pPanelBar->setTitle(text); }

void CIPanel::setActive(bool active) { m_pPanelBar->setActive(active); }

void CIPanel::setBackground(int r, int g, int b) {
    // Only the low byte counts: 300 becomes 44. Before the first layout there is no backdrop, so
    // nothing is tinted.
    if (m_pContent) m_pContent->setColor(ccc3(r & 0xFF, g & 0xFF, b & 0xFF));
}

void CIPanel::setStyle(tagPanelStyle style) {
    m_eStyle = style;
    m_pPanelBar->setStyle(style);
}

void CIPanel::addMouseTrackingArea() {
    if (m_sClassName.empty()) return;
    // The panel's position and content size give the rectangle the platform side tracks under the
    // class name.
    const CCPoint& p = getPosition();
    ::addMouseTrackingArea(m_sClassName.c_str(), p.x, p.y, getContentSize().width, getContentSize().height);
}

void CIPanel::removeMouseTrackingArea() {
    if (!m_sClassName.empty()) ::removeMouseTrackingArea(m_sClassName.c_str());
}

void CIPanel::closePanel() {
    // The tooltips are withdrawn even without a delegate. The panel stays in its parent unless the
    // delegate takes it out.
    m_pToolTip->Refresh(false);
    if (m_pDelegate) m_pDelegate->closePanel(this);
}

void CIPanel::minimizePanel() {
    // With no delegate, these requests do nothing.
    if (m_pDelegate) m_pDelegate->minimizePanel(this);
}

void CIPanel::resizePanel() {
    if (m_pDelegate) m_pDelegate->resizePanel(this);
}

void CIPanel::donePanel() {
    if (m_pDelegate) m_pDelegate->donePanel(this);
}
