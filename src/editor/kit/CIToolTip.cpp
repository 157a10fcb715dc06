// Tooltip registries.
#include "CIToolTip.h"

#include "editor/host/bridge.h"

namespace {

// The last id before the counter starts again at 0.
constexpr int kLastGUID = 1 << 24;
// The next id to hand out. It is one counter for the whole process, so ids from two registries
// cannot meet until the counter wraps.
int nGUID = 0;

} // namespace

int getGUID() {
    // The test comes before the post-increment, so kLastGUID itself is still handed out. With
    // nGUID at 16777216 the call returns 16777216 and leaves 16777217; the next call resets to 0
    // and returns 0.
    if (nGUID > kLastGUID) nGUID = 0;
    return nGUID++;
}

void setNextGUIDForTesting(int next) { nGUID = next; }

int CIToolTip::AddToolTip(cocos2d::CCLayer* control, std::string text) {
    // A control's item keeps a zero rect, because Refresh measures the control itself each time.
    m_items.push_back(TOOLTIP_ITEM{getGUID(), control, cocos2d::CCRect(), std::move(text)});
    return 0;
}

int CIToolTip::AddToolTipRect(cocos2d::CCRect rect, std::string text) {
    m_items.push_back(TOOLTIP_ITEM{getGUID(), nullptr, rect, std::move(text)});
    return 0;
}

int CIToolTip::GetItemInfo(int index, TOOLTIP_ITEM& item) const {
    if (index < 0 || index >= GetCount()) return -1;
    item = m_items[static_cast<size_t>(index)];
    return 0;
}

int CIToolTip::GetItemFromContrle(cocos2d::CCLayer* control) const {
    // A linear scan, so a control with several items yields only its first.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].control == control) return static_cast<int>(i);
    return -1;
}

int CIToolTip::GetItemFromString(const std::string& text, int n) const {
    int seen = 0;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].text == text && seen++ == n) return static_cast<int>(i);
    return -1;
}

int CIToolTip::RemoveToolTip(int index) {
    if (index < 0 || index >= GetCount()) return -1;
    // Later items shift down by one, so indices taken before the removal point one item too far
    // from here on.
    m_items.erase(m_items.begin() + index);
    return 0;
}

int CIToolTip::Refresh(bool enable) {
    // Without a parent nothing is sent at all, not even a withdrawal.
    if (!m_pOwner || !m_pOwner->getParent()) return 0;
    for (const TOOLTIP_ITEM& item : m_items) {
        cocos2d::CCRect box;
        if (item.control) {
            const cocos2d::CCSize size = item.control->getContentSize();
            // The content rectangle goes through the control's own world transform, so a rotated
            // or scaled control gets the box around its transformed corners.
            box = cocos2d::CCRectApplyAffineTransform(cocos2d::CCRect(0, 0, size.width, size.height),
                                                      item.control->nodeToWorldTransform());
        } else {
            box = cocos2d::CCRectApplyAffineTransform(item.rect, m_pOwner->nodeToWorldTransform());
        }
        refreshToolTipArea(item.id, enable ? 1 : 0, box.origin.x, box.origin.y, box.size.width,
                           box.size.height, item.text);
    }
    return 0;
}
