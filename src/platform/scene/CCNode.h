// The scene graph's node: a position, anchor, size, scale, rotation and visibility, a list of children
// ordered by z order (then by the order they were added), and access to the scheduler and the action
// manager.
//
// Geometry: the position places the anchor point (a fraction of the content size) in the parent's space,
// y up; nodes that ignore the anchor for their position (layers, scenes) are placed by their
// bottom-left corner and still rotate and scale about the anchor. Rotation is in degrees, clockwise.
//
// Drawing: a change to what a running node shows (its geometry, visibility, children, or what a subclass
// draws) marks the director's scene to be drawn again; a scene that does not change is not drawn.
//
// Life: a node is "running" while it belongs to the director's running scene. Its timers and actions
// made while it is not running wait, paused, until it runs. Removing a child with cleanup also stops the
// child's actions and timers.
//
// Ownership: a node holds one reference to each child; the parent pointer is not owned. Thread: main only.
#pragma once

#include "CCAffineTransform.h"
#include "CCObject.h"
#include "ccTypes.h"

#include <vector>

namespace cocos2d {

class CCAction;
class CCActionManager;
class CCScheduler;
class CCTouch;

inline constexpr int kCCNodeTagInvalid = -1;

class CCNode : public CCObject {
public:
    CCNode();
    ~CCNode() override;
    // Autoreleased.
    static CCNode* create();
    virtual bool init() { return true; }

    virtual void setPosition(const CCPoint& position);
    // Each moves through setPosition(const CCPoint&), so a subclass that watches moves sees them all.
    virtual void setPosition(float x, float y);
    virtual void setPositionX(float x);
    virtual void setPositionY(float y);
    const CCPoint& getPosition() const { return m_obPosition; }
    float getPositionX() const { return m_obPosition.x; }
    float getPositionY() const { return m_obPosition.y; }
    virtual void setAnchorPoint(const CCPoint& anchor);
    const CCPoint& getAnchorPoint() const { return m_obAnchorPoint; }
    CCPoint getAnchorPointInPoints() const;
    virtual void setContentSize(const CCSize& size);
    virtual const CCSize& getContentSize() const { return m_obContentSize; }
    virtual void setScale(float scale);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    float getScale() const { return m_fScaleX; }
    float getScaleX() const { return m_fScaleX; }
    float getScaleY() const { return m_fScaleY; }
    virtual void setRotation(float degrees);
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return m_bVisible; }
    virtual void ignoreAnchorPointForPosition(bool ignore);
    void setTag(int tag) { m_nTag = tag; }
    int getTag() const { return m_nTag; }
    // Whatever the owner attaches to the node; not owned, nullptr at first.
    void setUserData(void* data) { m_pUserData = data; }
    void* getUserData() const { return m_pUserData; }
    int getZOrder() const { return m_nZOrder; }
    // Moves the node among its siblings (it goes after the siblings of the same z order).
    virtual void setZOrder(int zOrder);

    // Adding a child that already has a parent is a programming error.
    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    virtual void addChild(CCNode* child, int zOrder, int tag);
    // The first child with `tag`, or nullptr.
    CCNode* getChildByTag(int tag) const;
    // In drawing order.
    const std::vector<CCNode*>& getChildren() const { return m_children; }
    unsigned getChildrenCount() const { return static_cast<unsigned>(m_children.size()); }
    CCNode* getParent() const { return m_pParent; }
    virtual void setParent(CCNode* parent) { m_pParent = parent; }
    // Not a child: nothing happens.
    virtual void removeChild(CCNode* child);
    virtual void removeChild(CCNode* child, bool cleanup);
    void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void reorderChild(CCNode* child, int zOrder);

    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    // Stops the node's actions and timers, and its children's.
    virtual void cleanup();
    bool isRunning() const { return m_bRunning; }

    // Draws the node itself in its own space (nothing for a plain node).
    virtual void draw() {}
    // Draws the node and its children (z < 0 below it, the others above) when visible.
    virtual void visit();
    // Multiplies the node's transform onto the modelview matrix.
    void transform();

    virtual CCAffineTransform nodeToParentTransform() const;
    CCAffineTransform nodeToWorldTransform() const;
    CCAffineTransform worldToNodeTransform() const;
    // The node's rectangle (0, 0, content size) in the parent's space (bounding box).
    CCRect boundingBox() const;
    CCPoint convertToNodeSpace(const CCPoint& worldPoint) const;
    CCPoint convertToWorldSpace(const CCPoint& nodePoint) const;
    // The touch's location in this node's space.
    CCPoint convertTouchToNodeSpace(CCTouch* touch) const;

    // Runs `action` on this node; returns it.
    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag) const;
    unsigned numberOfRunningActions() const;

    // Every `interval` seconds (every tick for 0), forever.
    void schedule(SEL_SCHEDULE selector, float interval = 0.0f);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors();
    bool isScheduled(SEL_SCHEDULE selector) const;
    void resumeSchedulerAndActions();
    void pauseSchedulerAndActions();

    CCScheduler* getScheduler() const;
    CCActionManager* getActionManager() const;

protected:
    // What a running node shows changed: the director draws on its next tick. Every setter of what a node
    // shows calls it when the value changes (nodes off the running scene show nothing).
    void shownChanged() const;
    // `field` = `value`, and shownChanged() when that changed it.
    template <typename T> void setShown(T& field, T value) {
        if (field == value) return;
        field = value;
        shownChanged();
    }
    void insertChild(CCNode* child, int zOrder);
    void forEachChild(void (CCNode::*step)());
    void detachChild(CCNode* child, bool cleanup);

    CCPoint m_obPosition;
    CCPoint m_obAnchorPoint;
    CCSize m_obContentSize;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    float m_fRotation = 0.0f;
    bool m_bVisible = true;
    bool m_bIgnoreAnchorPointForPosition = false;
    bool m_bRunning = false;
    int m_nTag = kCCNodeTagInvalid;
    int m_nZOrder = 0;
    unsigned m_uOrderOfArrival = 0;
    CCNode* m_pParent = nullptr;
    void* m_pUserData = nullptr;
    std::vector<CCNode*> m_children;
};

} // namespace cocos2d
