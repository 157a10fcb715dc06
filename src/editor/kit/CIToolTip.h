// The tooltip registry of one panel: items (a control of the panel, or a fixed rectangle of the panel)
// with their texts, which Refresh(true) registers with the platform side at their current place on the
// screen and Refresh(false) withdraws, each under an id unique among the items alive in the process.
//
// Ids come from one process-wide counter shared by every registry: 0, 1, ..., 16777216, then 0 again.
// Removing an item or deleting the registry withdraws nothing: owners Refresh(false) first.
//
// Ownership: the owner layer (the panel) owns the registry; controls and the owner are not owned. The
// registry is a node only by type; it is never part of the scene. Thread: main only.
#pragma once

#include "platform/scene/CCLayer.h"

#include <string>
#include <vector>

struct TOOLTIP_ITEM {
    int id = 0;
    cocos2d::CCLayer* control = nullptr; // null for a fixed rectangle
    cocos2d::CCRect rect;                // in the owner's node space; zero for a control's item
    std::string text;
};

// The next id (see above).
int getGUID();
// Sets the counter, so tests reach the wrap without handing out sixteen million ids.
void setNextGUIDForTesting(int next);

class CIToolTip : public cocos2d::CCNode {
public:
    explicit CIToolTip(cocos2d::CCLayer* owner) : m_pOwner(owner) {}

    // Each appends an item with a new id; 0.
    int AddToolTip(cocos2d::CCLayer* control, std::string text);
    int AddToolTipRect(cocos2d::CCRect rect, std::string text);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    // 0 with the item copied, or -1 (item untouched) for an index out of range.
    int GetItemInfo(int index, TOOLTIP_ITEM& item) const;
    // The index of the first item of `control`, or -1.
    int GetItemFromContrle(cocos2d::CCLayer* control) const;
    // The index of the (n + 1)-th item whose text is `text`, or -1.
    int GetItemFromString(const std::string& text, int n) const;
    // 0, or -1 for an index out of range.
    int RemoveToolTip(int index);
    // Sends every item's screen rectangle (the axis-aligned box of the control's content, or of the fixed
    // rectangle, through its node-to-world transform) to the platform side, enabled or withdrawn. Nothing
    // while the owner is not in a parent. 0.
    int Refresh(bool enable);

private:
    std::vector<TOOLTIP_ITEM> m_items;
    cocos2d::CCLayer* m_pOwner;
};
