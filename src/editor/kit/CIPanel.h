// The floating panel of the painting editor: a layer with a title bar along its top, a nine-slice
// background whose 77-point border (the shadow) lies outside the panel, a content backdrop, a tooltip
// registry and a mouse tracking area that the platform side keeps under the panel's class name.
//
// Showing and hiding (enable) add the panel to and remove it from its parent layer, which recognises it
// by its tag (owners give each panel of one parent its own tag), and switch the tooltips and the tracking
// area on and off through the bridge functions. Every move announces the tracking area again (also while
// hidden). The panel claims, and so swallows, every touch that begins inside it (priority 0).
//
// The panel is placed by its bottom-left corner. Set its style before its size: the first setContentSize
// makes the background and the backdrop in that style, and later ones only place them for the new size.
//
// Ownership: the panel owns its bar and its tooltip registry; the parent layer and the delegate are not
// owned. The destructor withdraws nothing: owners call enable(false) (or closePanel) first.
// Thread: main only.
#pragma once

#include "CIPanelBar.h"

#include "platform/scene/CCLayer.h"

#include <string>

class CIPanelDelegate;
class CIToolTip;

class CIPanel : public cocos2d::CCLayer {
public:
    CIPanel();
    ~CIPanel() override;

    // Each moves the panel, announces its tracking area, then refreshes its tooltips.
    void setPosition(const cocos2d::CCPoint& position) override;
    void setPosition(float x, float y) override;
    void setPositionX(float x) override;
    void setPositionY(float y) override;
    // The layout: the bar across the top, the background and the backdrop.
    void setContentSize(const cocos2d::CCSize& size) override;
    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void registerWithTouchDispatcher() override;

    // Takes the panel from a different old parent, records `layer` and shows the panel there. 0.
    virtual int setParentLayer(cocos2d::CCLayer* layer);
    // Shows (in the parent at z 1, tooltips and tracking area on) or hides the panel. 0.
    virtual int enable(bool on);
    // Adds a tooltip for a control of the panel and refreshes the tooltips. 0.
    virtual int addToolTip(cocos2d::CCLayer* control, std::string text);

    // 23, 20 or 0 by style.
    float getPanelBarHeight() const;
    void setPanelDelegate(CIPanelDelegate* delegate) { m_pDelegate = delegate; }
    CIPanelDelegate* getPanelDelegate() const { return m_pDelegate; }
    cocos2d::CCRect rect() const;
    // Edges included.
    bool containsTouchLocation(cocos2d::CCTouch* touch) const;
    void removeButtonDone();
    void setTitle(const char* text);
    void setActive(bool active);
    // Tints the backdrop (each value's low byte); only after the layout.
    void setBackground(int r, int g, int b);
    // The panel's and the bar's style; set before the layout.
    void setStyle(tagPanelStyle style);
    // The key of the panel's tracking area; empty means no tracking area.
    void setClassName(const std::string& name) { m_sClassName = name; }
    const std::string& getClassName() const { return m_sClassName; }
    // The bridge's addMouseTrackingArea with the panel's rectangle, when it has a class name.
    void addMouseTrackingArea();
    void removeMouseTrackingArea();
    // Withdraws the tooltips, then asks the delegate.
    void closePanel();
    void minimizePanel();
    void resizePanel();
    void donePanel();

    CIPanelBar* getPanelBar() const { return m_pPanelBar; }
    CIToolTip* getToolTip() const { return m_pToolTip; }

private:
    void makeBackgrounds();

    cocos2d::CCLayer* m_pParentLayer = nullptr;
    CIPanelBar* m_pPanelBar;
    CIPanelDelegate* m_pDelegate = nullptr;
    tagPanelStyle m_eStyle = kPanelStyleNormal;
    cocos2d::extension::CCScale9Sprite* m_pBackground = nullptr; // the shadowed background, a child
    cocos2d::extension::CCScale9Sprite* m_pContent = nullptr;    // the backdrop, a child
    std::string m_sClassName;
    CIToolTip* m_pToolTip;
};
