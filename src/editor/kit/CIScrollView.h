// A scroll view with a vertical scroll bar: a strip 16 points wide along the view's right edge holds a
// track and a thumb whose length is the visible share of the content. Dragging the content scrolls it as
// the scene's scroll view does and the thumb follows, also while the content glides on after the release
// (the thumb is placed every 1/60 s, at most once a tick, 181 times from each release: about six seconds
// at the director's 30 ticks a second). Touching or dragging in the strip scrolls the content so that the
// thumb's centre sits under the pointer.
//
// Regions in the view's node space, with V the view size: content (0, 0, V.width - 16, V.height), strip
// (V.width - 16, 0, 16, V.height), edges included. The bar is made by setVerticalSliderVisible(true) when
// the content is taller than the view and the view scrolls vertically; it shows the thumb at the top
// until the next content drag or strip touch places it. Without a bar, strip touches are claimed and do
// nothing.
//
// Touches: the scene scroll view's registration (priority 0, not swallowing). Children added with the
// thumb's or the track's tag stay on the view itself; every other node goes into the container.
//
// Ownership: thumb and track are children of the view, and the view holds one more reference to each.
// Thread: main only.
#pragma once

#include "platform/scene/CCScrollView.h"

namespace cocos2d::extension {
class CCScale9Sprite;
}

class CIScrollView : public cocos2d::extension::CCScrollView {
public:
    // The tags of the bar's pictures.
    static constexpr int kThumbTag = 123456;
    static constexpr int kTrackTag = 654321;
    // The strip's width along the right edge.
    static constexpr float kStripWidth = 16.0f;

    ~CIScrollView() override;
    // A view of `size` onto `container` (a new layer when null); nullptr when it cannot be made.
    // Autoreleased.
    static CIScrollView* create(const cocos2d::CCSize& size, cocos2d::CCNode* container);
    // The scene scroll view's default: a 200 x 200 view onto a new layer. Autoreleased.
    static CIScrollView* create();

    // The thumb and the track (by their tags) to the view itself, the rest into the container.
    void addChild(cocos2d::CCNode* child, int zOrder, int tag) override;
    using CCScrollView::addChild;
    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchMoved(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchEnded(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchCancelled(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;

    // true: makes (first time) and lays out the bar, thumb at the top, when the container is taller than
    // the view and the direction is vertical or both; otherwise, and for false, nothing happens.
    void setVerticalSliderVisible(bool visible);
    cocos2d::CCRect rectContainer() const;
    cocos2d::CCRect rectVerticalSlider() const;
    // Whether the touch, in the view's node space, lies on `rect` (edges included).
    bool containsTouchLocation(cocos2d::CCTouch* touch, const cocos2d::CCRect& rect) const;
    // Scrolls, without animation, so that the thumb is centred at `point`'s y (node space), as far as the
    // thumb can go; then places the thumb. Nothing without a bar.
    void updateVerticalContainerPosition(const cocos2d::CCPoint& point);
    // Places the thumb where the content offset says (top of the content showing: thumb at the top),
    // moving it there in 0.1 s when animated. Nothing without a bar.
    void updateVerticalSliderPosition(bool animated);

    cocos2d::extension::CCScale9Sprite* getVerticalSliderThumb() const { return m_pThumb; }
    cocos2d::extension::CCScale9Sprite* getVerticalSliderTrack() const { return m_pTrack; }

private:
    // One of the scheduled placements after a content release.
    void followContent(float dt);

    cocos2d::extension::CCScale9Sprite* m_pThumb = nullptr;
    cocos2d::extension::CCScale9Sprite* m_pTrack = nullptr;
    bool m_bContentTouch = false;
    bool m_bStripTouch = false;
};
