// The zoom bar: the canvas zoom tool's property bar. It shows the zoom as a percentage and changes it with
// a zoom-out and a zoom-in button, which step along a ladder of ratios, and a slider for any ratio from
// 20 % to 400 %. Every change is posted as "notificationZoomValue" with the ratio in percent (a
// CCInteger), on which the canvas view zooms.
//
// - The ratio is the slider's value (1 = 100 %) times 100 in single precision, cut to a whole number.
//   A button step goes to the next ladder value in its direction (120 % steps to 150 or 100) and posts
//   it twice: once through the slider, once itself. Out from 20 % or in from 400 % does nothing.
// - Layout (setContentSize, height h, every item centred at y = h / 2 + 1, S = 60): the tool's icon at
//   30; zoom-out (its picture's wo x ho) at x1 = S + wo + 10; zoom-in at the zoom-out's height (width w')
//   at x2 = x1 + w'; a separator at x3 = x2 + w' + 10; the slider (track width tw) centred at
//   x4 = x3 + tw / 2 + 10; the label, its left edge at x4 + tw / 2 + 10. Children are made by the first
//   layout and placed by every one.
//
// Ownership: the bar owns its controls (children). Thread: main only.
#pragma once

#include "editor/kit/CIBar.h"
#include "platform/scene/CCControl.h"

#include <array>

namespace cocos2d {
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCControlButton;
class CCControlSlider;
} // namespace extension
} // namespace cocos2d

class ZoomBar : public CIBar {
public:
    // The buttons' ladder, in percent.
    static constexpr std::array<int, 8> s_ratioStandard = {20, 50, 80, 100, 150, 200, 300, 400};

    ZoomBar() = default;
    ~ZoomBar() override;
    // A new bar, autoreleased; its owner sizes it (setContentSize) once.
    static ZoomBar* create();

    void setContentSize(const cocos2d::CCSize& size) override;
    // The layout for a bar `height` high (the width is not used).
    void initUI(float width, float height);

    void onZoomOut(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onZoomIn(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // The slider's action (value changed): the ratio, the label, the post.
    void sliderValueChanged(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // Observer of "notificationSetZoomBar": back to 100 % (posted).
    void setUIValue(cocos2d::CCObject* object = nullptr);
    // Sets the slider (1 = 100 %), which keeps the ratio within 0.2 to 4 and reports it as a drag does.
    // Nothing before the first layout.
    void setZoomRatio(float ratio);
    // The slider's value (the ratio / 100 before the first layout).
    float getZoomRatio() const;
    // The ladder value after `ratio` (up: the first above, else 400; down: the last below, else 20).
    static int getNextRatio(int ratio, bool up);

    int getRatio() const { return m_nRatio; }
    cocos2d::extension::CCControlButton* getZoomInButton() const { return m_pZoomInButton; }
    cocos2d::extension::CCControlButton* getZoomOutButton() const { return m_pZoomOutButton; }
    cocos2d::extension::CCControlSlider* getZoomSlider() const { return m_pZoomSlider; }
    cocos2d::CCLabelTTF* getRatioLabel() const { return m_pRatioLabel; }

private:
    void makeChildren();
    // A button step to `ratio`.
    void stepTo(int ratio);
    void showRatio(int ratio);

    cocos2d::extension::CCControlButton* m_pZoomInButton = nullptr;
    cocos2d::extension::CCControlButton* m_pZoomOutButton = nullptr;
    cocos2d::CCLabelTTF* m_pRatioLabel = nullptr;
    int m_nRatio = 100;
    cocos2d::extension::CCControlSlider* m_pZoomSlider = nullptr;
    cocos2d::CCSprite* m_pIcon = nullptr;
    cocos2d::CCSprite* m_pSeparator = nullptr;
    bool m_bMade = false;
};
