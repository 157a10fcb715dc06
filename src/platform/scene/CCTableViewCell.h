// A row of a table view: a node that knows the index it shows. The table places it and recycles it.
#pragma once

#include "CCNode.h"

namespace cocos2d::extension {

inline constexpr int CC_INVALID_INDEX = -1;

class CCTableViewCell : public CCNode {
public:
    // Autoreleased.
    static CCTableViewCell* create();
    int getIdx() const { return m_nIdx; }
    void setIdx(int idx) { m_nIdx = idx; }
    // Forgets the index (when the cell is recycled).
    void reset() { m_nIdx = CC_INVALID_INDEX; }

private:
    int m_nIdx = CC_INVALID_INDEX;
};

} // namespace cocos2d::extension
