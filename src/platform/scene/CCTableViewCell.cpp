// Table rows.
#include "CCTableViewCell.h"

namespace cocos2d::extension {

// Returns a new empty row, autoreleased like the other create functions.
CCTableViewCell* CCTableViewCell::create() {
    auto* cell = new CCTableViewCell;
    cell->autorelease();
    return cell;
}

} // namespace cocos2d::extension
