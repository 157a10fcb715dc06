// A scroll view: a window of `viewSize` onto a larger container layer, which one finger (the mouse) drags
// around. While dragged the container may leave its bounds; when the touch ends it is put back inside them
// (a container smaller than the view rests against the view's top). Drawing is clipped to the view.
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

    void setViewSize(const CCSize& size);
    const CCSize& getViewSize() const { return m_tViewSize; }
    CCNode* getContainer() const { return m_pContainer; }
    void setContentSize(const CCSize& size) override;
    const CCSize& getContentSize() const override;
    // The container's position; the delegate hears of every change.
    void setContentOffset(const CCPoint& offset);
    CCPoint getContentOffset() const;
    // The lowest offsets that keep the container over the view (x and y), and the highest (0, 0).
    CCPoint minContainerOffset() const;
    CCPoint maxContainerOffset() const { return CCPointZero; }
    // Moves the container back inside its bounds.
    void relocateContainer();
    void setDirection(CCScrollViewDirection direction) { m_eDirection = direction; }
    CCScrollViewDirection getDirection() const { return m_eDirection; }
    void setBounceable(bool bounceable) { m_bBounceable = bounceable; }
    bool isBounceable() const { return m_bBounceable; }
    void setDelegate(CCScrollViewDelegate* delegate) { m_pDelegate = delegate; }
    CCScrollViewDelegate* getDelegate() const { return m_pDelegate; }
    bool isDragging() const { return m_bDragging; }
    bool isTouchMoved() const { return m_bTouchMoved; }
    // The view's rectangle in world space.
    CCRect getViewRect() const;

    void registerWithTouchDispatcher() override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    void visit() override;

protected:
    CCNode* m_pContainer = nullptr;
    CCTouch* m_pTouch = nullptr; // the one touch being followed (not owned; dispatch keeps it alive)

private:
    CCSize m_tViewSize;
    CCScrollViewDirection m_eDirection = kCCScrollViewDirectionBoth;
    CCScrollViewDelegate* m_pDelegate = nullptr;
    CCPoint m_tTouchPoint;
    bool m_bDragging = false;
    bool m_bTouchMoved = false;
    bool m_bBounceable = true;
};

} // namespace cocos2d::extension
