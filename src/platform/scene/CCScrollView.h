// A scroll view: a window of `viewSize` onto a larger container layer, which one finger (the mouse) drags
// around. While dragged the container may leave its bounds. A drag that moved goes on after the release,
// one step a tick: each tick the container moves by the last move's distance, which shrinks to 95 % each
// time, until it is 1 point or less on both axes or the container reaches its bounds (widened by half the
// view on each side while bounceable); then the container is put back inside its bounds (a container
// smaller than the view rests against the view's top), moving there in 0.15 s. Drawing is clipped to
// the view. Children added to the view go into the container and scroll with it.
//
// Touches: a targeted delegate at the layer's priority (0) that does not swallow, so what lies under the
// view still hears the touch. The scroll view's own content size is the view size; getContentSize and
// setContentSize speak of the container.
//
// Ownership: the container is a child of the view. The delegate is not owned. Thread: main only.
#pragma once

#include "CCLayer.h"

namespace cocos2d::extension {

class CCScrollView;

class CCScrollViewDelegate {
public:
    virtual void scrollViewDidScroll(CCScrollView* view) = 0;
    virtual void scrollViewDidZoom(CCScrollView* view) = 0;

protected:
    ~CCScrollViewDelegate() = default;
};

enum CCScrollViewDirection {
    kCCScrollViewDirectionNone = -1,
    kCCScrollViewDirectionHorizontal = 0,
    kCCScrollViewDirectionVertical,
    kCCScrollViewDirectionBoth,
};

class CCScrollView : public CCLayer {
public:
    CCScrollView();
    ~CCScrollView() override;
    // A new container layer when `container` is null.
    bool initWithViewSize(const CCSize& size, CCNode* container = nullptr);
    // The default: a 200 x 200 view onto a new container layer.
    bool init() override;

    // Into the container (the container itself goes to the view).
    void addChild(CCNode* child, int zOrder, int tag) override;
    using CCLayer::addChild;

    void setViewSize(const CCSize& size);
    const CCSize& getViewSize() const { return m_tViewSize; }
    CCNode* getContainer() const { return m_pContainer; }
    void setContentSize(const CCSize& size) override;
    const CCSize& getContentSize() const override;
    // The container's position; the delegate hears of every change. Animated: the container moves there
    // in 0.15 s, the delegate hearing of each tick's step.
    void setContentOffset(const CCPoint& offset, bool animated = false);
    // Moves the container there in `duration` seconds.
    void setContentOffsetInDuration(const CCPoint& offset, float duration);
    CCPoint getContentOffset() const;
    // Whether the node (a child of the container) shows in the view, wholly or in part.
    bool isNodeVisible(CCNode* node) const;
    // The lowest offsets that keep the container over the view (x and y), and the highest (0, 0).
    CCPoint minContainerOffset() const;
    CCPoint maxContainerOffset() const { return CCPointZero; }
    // Moves the container back inside its bounds, at once or animated.
    void relocateContainer(bool animated = false);
    void setDirection(CCScrollViewDirection direction) { m_eDirection = direction; }
    CCScrollViewDirection getDirection() const { return m_eDirection; }
    void setBounceable(bool bounceable) { m_bBounceable = bounceable; }
    bool isBounceable() const { return m_bBounceable; }
    void setDelegate(CCScrollViewDelegate* delegate) { m_pDelegate = delegate; }
    CCScrollViewDelegate* getDelegate() const { return m_pDelegate; }
    bool isTouchMoved() const { return m_bTouchMoved; }
    // The view's rectangle in world space.
    CCRect getViewRect() const;

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    void visit() override;
    // Whether the container still glides after a release.
    bool isDecelerating() const;

protected:
    // One tick of the glide after a release.
    void deaccelerateScrolling(float dt);
    // Each tick of an animated offset: the delegate hears of the container's position.
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(CCNode* node);

    CCNode* m_pContainer = nullptr;
    CCTouch* m_pTouch = nullptr; // the one touch being followed (not owned; dispatch keeps it alive)

private:
    CCSize m_tViewSize;
    CCScrollViewDirection m_eDirection = kCCScrollViewDirectionBoth;
    CCScrollViewDelegate* m_pDelegate = nullptr;
    CCPoint m_tTouchPoint;
    CCPoint m_tScrollDistance; // the last move, then the glide's step
    bool m_bDragging = false;
    bool m_bTouchMoved = false;
    bool m_bBounceable = true;
};

} // namespace cocos2d::extension
