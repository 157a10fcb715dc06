// The table view with reordering: a row is dragged up or down by its grip (CITableViewCell), and when
// the drag ends the delegate hears tableCellMoved(from, to). Everything else (scrolling, selection,
// highlighting, recycling) is the scene layer's table view.
//
// During a drag a copy of the row (a fresh cell from the data source) follows the pointer vertically over
// the rows; the rows themselves stay. The drop index is the row under the pointer at the end: 0 above the
// first row, -1 past the last (passed on as it is). A cancelled drag tells the delegate nothing.
//
// Touches: like the scene's table (priority 0, not swallowing). Ownership: create() hands the caller the
// first reference (not autoreleased); data source and delegate are not owned; the drag copy is a child of
// the container while it lives. Thread: main only.
#pragma once

#include "platform/scene/CCTableView.h"

class CITableViewDataSource : public cocos2d::extension::CCTableViewDataSource {
protected:
    ~CITableViewDataSource() = default;
};

class CITableViewDelegate : public cocos2d::extension::CCTableViewDelegate {
public:
    // The row at `from` was dropped at `to` (-1: past the last row).
    virtual void tableCellMoved(int from, int to) = 0;

protected:
    ~CITableViewDelegate() = default;
};

class CITableView : public cocos2d::extension::CCTableView {
public:
    ~CITableView() override;
    // A table of `size` over the data source's rows; the caller owns it.
    static CITableView* create(CITableViewDataSource* dataSource, const cocos2d::CCSize& size);
    static CITableView* create(CITableViewDataSource* dataSource, const cocos2d::CCSize& size,
                               cocos2d::CCNode* container);

    // Each sets the scene table's pointer too.
    void setDataSource(CITableViewDataSource* dataSource);
    CITableViewDataSource* getDataSource() const { return m_pDataSource; }
    void setDelegate(CITableViewDelegate* delegate);
    CITableViewDelegate* getDelegate() const { return m_pDelegate; }
    // (0, 0, view size).
    cocos2d::CCRect rect() const;
    bool containsTouchLocation(cocos2d::CCTouch* touch) const;

    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchMoved(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchEnded(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchCancelled(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;

    bool isDraggingRow() const { return m_bDragging; }
    cocos2d::extension::CCTableViewCell* getDragCell() const { return m_pDragCell; }

private:
    bool beginDrag(cocos2d::CCTouch* touch, int index);
    void moveDragCopy(cocos2d::CCTouch* touch);
    void dropDragCopy();

    CITableViewDataSource* m_pDataSource = nullptr;
    CITableViewDelegate* m_pDelegate = nullptr;
    int m_nSourceIndex = -1;
    int m_nDropIndex = -1;
    bool m_bDragging = false;
    cocos2d::extension::CCTableViewCell* m_pDragCell = nullptr;
    cocos2d::CCPoint m_ptCurrent;
    cocos2d::CCPoint m_ptPrevious;
};
