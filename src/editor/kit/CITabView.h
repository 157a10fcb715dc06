// A tab view: a strip of tab buttons across the top 30 points of its area, sharing the width evenly, and
// one page (CITabLayer) per tab below it. Touching a tab button (touch up inside) shows that tab's page,
// tints the button grey (the chosen one; the others white) and calls onTabChanged with the previous and
// the new tab. Choosing the chosen tab again goes through all of it again.
//
// The number of tabs is fixed when the view is made. The first setContentSize with at least one tab
// makes the buttons (over "Icon.png" until setTabImage gives them their picture) and the pages, showing
// page 0 although no tab is chosen yet (current tab -1, no grey button); every setContentSize places
// them and adds another background ("citabview_bg.png" stretched over the view): owners size it once.
// Tab buttons are made in the selected state, so they do not zoom while pressed and a drag only takes
// their highlight away; they take touches at priority -10.
//
// Ownership: the view holds one reference to each page, shown or not; buttons and the shown page are
// children. Thread: main only.
#pragma once

#include "CITabLayer.h"

#include "platform/scene/CCControl.h"

#include <vector>

namespace cocos2d::extension {
class CCControlButton;
}

class CITabView : public cocos2d::CCLayer {
public:
    explicit CITabView(int count);
    ~CITabView() override;

    void setContentSize(const cocos2d::CCSize& size) override;
    // What a subclass hears after every choice: the previous tab (-1 before the first) and the new one.
    virtual void onTabChanged(CITabView* view, int previousTab, int newTab);

    // The action of every tab button: chooses the tab of the sender's tag (an unknown tag hides every
    // page and chooses none).
    void onSelectTab(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // The page of tab `index`; nullptr outside 0 .. count - 1 (and before the first layout).
    CITabLayer* getTab(int index) const;
    // The picture of tab button `index` in its normal state (stretched whole over the button); for tab
    // 0 the button also turns grey and tab 0 becomes the current tab. Outside the buttons, or for a
    // picture that cannot be loaded, nothing happens.
    void setTabImage(int index, const char* image);

    int getTabCount() const { return m_nTabCount; }
    int getCurrentTab() const { return m_nCurrentTab; }
    // The button of tab `index`; nullptr outside the buttons.
    cocos2d::extension::CCControlButton* getTabButton(int index) const;

private:
    void makeTabs();
    void tintButton(int index, const cocos2d::ccColor3B& color);

    int m_nTabCount;
    int m_nCurrentTab = -1;
    std::vector<cocos2d::extension::CCControlButton*>
        m_buttons;                    // children, tag = index; null without picture
    std::vector<CITabLayer*> m_pages; // one reference each
};
