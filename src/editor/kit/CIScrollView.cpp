// Scroll views with a vertical scroll bar.
#include "CIScrollView.h"

#include "kit_pictures.h"

#include "platform/scene/CCMoveTo.h"
#include "platform/scene/CCScale9Sprite.h"
#include "platform/scene/CCTouch.h"

#include <algorithm>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// Duration of the thumb's glide when updateVerticalSliderPosition is called with animated set to
// true.
constexpr float kThumbAnimationTime = 0.1f;  // seconds
constexpr float kFollowInterval = 1.0f / 60; // seconds
constexpr unsigned kFollowRepeat = 180;      // 181 placements
// The track and the thumb share this z-order; the track is added first in
// setVerticalSliderVisible, so the thumb draws over it.
constexpr int kBarZOrder = 2;

// The track's end caps are 5 pixels high, the thumb's 4; both stretch along their length only.
CCRect TrackInsets(float width, float height) { return CCRect(0, 5, width, height - 10); }
// For a 16 x 30 picture the thumb insets are (0, 4, 16, 22), so only the middle 22 rows stretch.
CCRect ThumbInsets(float width, float height) { return CCRect(0, 4, width, height - 8); }

} // namespace

// These release the extra references taken with retain when the bar was made; CC_SAFE_RELEASE does
// nothing for a bar that was never made.
CIScrollView::~CIScrollView() {
    CC_SAFE_RELEASE(m_pThumb);
    CC_SAFE_RELEASE(m_pTrack);
}

// On a failed init the new view's only reference is released, which frees it; a view that
// initialises is handed out autoreleased.
CIScrollView* CIScrollView::create(const CCSize& size, CCNode* container) {
    auto* view = new CIScrollView;
    if (!view->initWithViewSize(size, container)) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

// Same pattern as the sized create, but with the scene scroll view's plain init.
CIScrollView* CIScrollView::create() {
    auto* view = new CIScrollView;
    if (!view->init()) {
        view->release();
        return nullptr;
    }
    view->autorelease();
    return view;
}

// CCLayer::addChild bypasses CCScrollView's override, which would put the node into the scrolling
// container, so the bar stays fixed on the view while the content moves.
void CIScrollView::addChild(CCNode* child, int zOrder, int tag) {
    if (tag == kThumbTag || tag == kTrackTag)
        CCLayer::addChild(child, zOrder, tag);
    else
        CCScrollView::addChild(child, zOrder, tag);
}

// Example: with a view 300 high and content 900 high, the thumb is 300 / 900 * 300 = 100 long and
// is centred at y 250. The track is 310 long, centred at 150, so it spans -5 to 305 and its
// 5-point caps lie just past the view's ends.
void CIScrollView::setVerticalSliderVisible(bool visible) {
    const CCSize view = getViewSize(), content = getContainer()->getContentSize();
    const CCScrollViewDirection direction = getDirection();
    if (!visible || content.height <= view.height ||
        (direction != kCCScrollViewDirectionVertical && direction != kCCScrollViewDirectionBoth))
        return;
    // This is the centre of the strip, for example x 192 on a view 200 wide.
    const float x = view.width - kStripWidth / 2;
    // The picture is only loaded while the track is null, so a failed load is tried again on the
    // next call.
    if (!m_pTrack && (m_pTrack = NineSliceFromPicture("bar2bg.png", TrackInsets))) {
        // The view keeps this reference in addition to the child link; the destructor gives it
        // back.
        m_pTrack->retain();
        addChild(m_pTrack, kBarZOrder, kTrackTag);
    }
    if (m_pTrack) {
        m_pTrack->setAnchorPoint(CCPoint(0.5f, 0.5f));
        m_pTrack->setPosition(CCPoint(x, view.height / 2));
        m_pTrack->setPreferredSize(CCSize(m_pTrack->getOriginalSize().width, view.height + 10));
    }
    if (!m_pThumb && (m_pThumb = NineSliceFromPicture("bar2.png", ThumbInsets))) {
        m_pThumb->retain();
        addChild(m_pThumb, kBarZOrder, kThumbTag);
    }
    if (m_pThumb) {
        const float length = view.height / content.height * view.height;
        m_pThumb->setAnchorPoint(CCPoint(0.5f, 0.5f));
        // The thumb is always put at the top here, whatever the current offset is; later drags and
        // touches move it.
        m_pThumb->setPosition(CCPoint(x, view.height - length / 2));
        m_pThumb->setPreferredSize(CCSize(m_pThumb->getOriginalSize().width, length));
    }
}

CCRect CIScrollView::rectContainer() const {
    const CCSize view = getViewSize();
    return CCRect(0, 0, view.width - kStripWidth, view.height);
}

CCRect CIScrollView::rectVerticalSlider() const {
    const CCSize view = getViewSize();
    return CCRect(view.width - kStripWidth, 0, kStripWidth, view.height);
}

bool CIScrollView::containsTouchLocation(CCTouch* touch, const CCRect& rect) const {
    return rect.containsPoint(convertTouchToNodeSpace(touch));
}

// The thumb's centre travels from t/2 (content's bottom showing) to height - t/2 (its top showing).
void CIScrollView::updateVerticalContainerPosition(const CCPoint& point) {
    // Example: height 300 and thumb 100 give travel 200, and y is clamped to the range 50 .. 250.
    // A point at y 200 gives fromTop (250 - 200) / 200 = 0.25, so the offset is set a quarter of
    // the way from the low offset to the high one.
    if (!m_pThumb) return;
    const float height = getViewSize().height, length = m_pThumb->getPreferredSize().height;
    const float y = std::max(length / 2, std::min(height - length / 2, point.y));
    // The travel is 0 when the thumb fills the view; the guard keeps the division away from zero
    // and then uses the low offset.
    const float travel = height - length;
    const float fromTop = travel > 0 ? (height - length / 2 - y) / travel : 0.0f;
    const CCPoint low = minContainerOffset(), high = maxContainerOffset();
    setContentOffset(CCPoint(getContentOffset().x, low.y + (high.y - low.y) * fromTop), false);
    // The thumb is placed from the resulting offset, so a pointer beyond the track still leaves
    // the thumb at its end.
    updateVerticalSliderPosition(false);
}

void CIScrollView::updateVerticalSliderPosition(bool animated) {
    if (!m_pThumb) return;
    const CCPoint low = minContainerOffset(), high = maxContainerOffset();
    // Clamping the offset keeps the thumb inside the track while the content bounces past either
    // end.
    const float offset = std::max(low.y, std::min(high.y, getContentOffset().y));
    const float range = high.y - low.y;
    // Example: with low -600, high 0 and offset -450, fromBottom is 0.75; with height 300 and
    // length 100 the thumb's centre is at 200 * 0.75 + 50 = 200. A range of 0 puts the thumb at
    // the top.
    const float fromBottom = range > 0 ? (high.y - offset) / range : 1.0f;
    const float height = getViewSize().height, length = m_pThumb->getPreferredSize().height;
    const CCPoint target(m_pThumb->getPositionX(), (height - length) * fromBottom + length / 2);
    if (animated) {
        // Stopping the earlier glide first means only the newest target is pursued.
        m_pThumb->stopAllActions();
        m_pThumb->runAction(CCMoveTo::create(kThumbAnimationTime, target));
    } else {
        m_pThumb->setPosition(target);
    }
}

bool CIScrollView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    // The flags are reset on every touch, so moves and ends are routed by the region where the
    // touch began.
    m_bContentTouch = m_bStripTouch = false;
    // The content region is tested first, so on the shared edge x = width - 16 the content wins.
    if (containsTouchLocation(touch, rectContainer())) {
        m_bContentTouch = true;
        return CCScrollView::ccTouchBegan(touch, event);
    }
    if (containsTouchLocation(touch, rectVerticalSlider())) {
        m_bStripTouch = true;
        // A strip touch scrolls at once and is claimed even when there is no bar to move.
        updateVerticalContainerPosition(convertTouchToNodeSpace(touch));
        return true;
    }
    return false;
}

void CIScrollView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    if (m_bContentTouch) {
        CCScrollView::ccTouchMoved(touch, event);
        // The thumb follows on every content move, without animation.
        updateVerticalSliderPosition(false);
    } else if (m_bStripTouch) {
        updateVerticalContainerPosition(convertTouchToNodeSpace(touch));
    }
}

// Each release starts the placements afresh: scheduling again would only change the interval and leave
// what is left of an earlier release's count, too little for a second flick's glide.
void CIScrollView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (m_bContentTouch) {
        CCScrollView::ccTouchEnded(touch, event);
        // The unschedule comes first so that the count restarts, as the comment above explains.
        unschedule(schedule_selector(CIScrollView::followContent));
        schedule(schedule_selector(CIScrollView::followContent), kFollowInterval, kFollowRepeat, 0.0f);
    } else if (m_bStripTouch) {
        updateVerticalContainerPosition(convertTouchToNodeSpace(touch));
    }
}

// A cancelled strip touch has nothing to undo, because each of its moves has already scrolled the
// content.
void CIScrollView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    if (m_bContentTouch) CCScrollView::ccTouchCancelled(touch, event);
}

// The elapsed time is ignored; each placement reads the current offset.
void CIScrollView::followContent(float) { updateVerticalSliderPosition(false); }
