// The base of controls: a layer that takes one touch at a time (swallowing, priority 1 by default) and
// reports what happens to it as control events to target-action pairs.
//
// Events are bits; an action registered for several bits is called once for each. Targets are not
// retained. A control is placed by its centre (anchor (0.5, 0.5)) and hit-tested on its bounding box in
// its parent's space. Thread: main only.
#pragma once

#include "CCLayerColor.h"

#include <vector>

namespace cocos2d::extension {

typedef unsigned int CCControlEvent;

// The states a control can draw differently.
enum CCControlState {
    CCControlStateNormal = 1 << 0,
    CCControlStateHighlighted = 1 << 1,
};

enum {
    CCControlEventTouchDown = 1 << 0,
    CCControlEventTouchDragInside = 1 << 1,
    CCControlEventTouchDragOutside = 1 << 2,
    CCControlEventTouchDragEnter = 1 << 3,
    CCControlEventTouchDragExit = 1 << 4,
    CCControlEventTouchUpInside = 1 << 5,
    CCControlEventTouchUpOutside = 1 << 6,
    CCControlEventTouchCancel = 1 << 7,
    CCControlEventValueChanged = 1 << 8,
};

typedef void (CCObject::*SEL_CCControlHandler)(CCObject* sender, CCControlEvent event);

class CCControl : public CCLayerRGBA {
public:
    CCControl();
    bool init() override;

    void addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action,
                                             CCControlEvent events);
    // Calls the actions registered for each bit of `events`, in registration order.
    void sendActionsForControlEvents(CCControlEvent events);

    virtual void setEnabled(bool enabled) { setShown(m_bEnabled, enabled); }
    bool isEnabled() const { return m_bEnabled; }
    virtual void setSelected(bool selected) { setShown(m_bSelected, selected); }
    bool isSelected() const { return m_bSelected; }
    virtual void setHighlighted(bool highlighted) { setShown(m_bHighlighted, highlighted); }
    bool isHighlighted() const { return m_bHighlighted; }

    // Whether the touch lies on the control's bounding box (edges included).
    virtual bool isTouchInside(CCTouch* touch) const;
    // Whether every ancestor is visible.
    bool hasVisibleParents() const;
    void registerWithTouchDispatcher() override;

private:
    struct Invocation {
        CCObject* target;
        SEL_CCControlHandler action;
        CCControlEvent events;
    };

    bool m_bEnabled = true;
    bool m_bSelected = false;
    bool m_bHighlighted = false;
    std::vector<Invocation> m_invocations;
};

} // namespace cocos2d::extension

#define cccontrol_selector(_SELECTOR) static_cast<cocos2d::extension::SEL_CCControlHandler>(&_SELECTOR)
