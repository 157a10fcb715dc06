// The table view: mapping points to rows in both fill orders, only visible rows made and the others
// recycled, a tap selecting a row while a drag scrolls, and the container put back inside its bounds.
#include "scene_test_support.h"

#include "platform/scene/scene_extension.h"

namespace cocos2d::extension {
namespace {

using scene_test::RunningSceneTest;

class Rows : public CCTableViewDataSource, public CCTableViewDelegate {
public:
    explicit Rows(unsigned count) : m_count(count) {}
    CCSize cellSizeForTable(CCTableView*) override { return CCSize(50, 20); }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned idx) override {
        ++made;
        CCTableViewCell* cell = table->dequeueCell();
        if (cell) ++reused;
        return cell ? cell : CCTableViewCell::create();
        (void)idx;
    }
    unsigned numberOfCellsInTableView(CCTableView*) override { return m_count; }
    void tableCellTouched(CCTableView*, CCTableViewCell* cell) override { touched.push_back(cell->getIdx()); }
    void tableCellHighlight(CCTableView*, CCTableViewCell* cell) override {
        highlighted.push_back(cell->getIdx());
    }
    void scrollViewDidScroll(CCScrollView*) override { ++scrolled; }
    void scrollViewDidZoom(CCScrollView*) override {}

    int made = 0, reused = 0, scrolled = 0;
    std::vector<int> touched, highlighted;

private:
    unsigned m_count;
};

class TableViewTest : public RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        CCDirector::sharedDirector()->setOpenGLView(&view);
        view.setFrameSize(64, 64);
    }
    void TearDown() override {
        CCDirector::sharedDirector()->setOpenGLView(nullptr);
        RunningSceneTest::TearDown();
    }
    // A 50 x 50 table of `rows` rows 20 high, its corner at (5, 5).
    CCTableView* MakeTable(Rows* rows, CCTableViewVerticalFillOrder order) {
        CCTableView* table = CCTableView::create(rows, CCSize(50, 50));
        table->setDelegate(rows);
        table->setVerticalFillOrder(order);
        table->setPosition(CCPoint(5, 5));
        m_scene->addChild(table);
        table->reloadData();
        return table;
    }
    // Design points (y up) to the view's (y from the top).
    void Touch(int id, void (CCEGLView::*phase)(int, int[], float[], float[]), float x, float y) {
        float vy = 64 - y;
        (view.*phase)(1, &id, &x, &vy);
    }

    CCEGLView view;
};

TEST_F(TableViewTest, PointsMapToRowsWithRowZeroBeforeTheFirstAndNoneAfterTheLast) {
    Rows rows(5); // 100 high
    CCTableView* topDown = MakeTable(&rows, kCCTableViewFillTopDown);
    const struct {
        float y;
        int row;
    } cases[] = {{99, 0}, {80.5f, 0}, {79.5f, 1}, {1, 4}, {-0.5f, -1}, {-30, -1}, {100, 0}, {140, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(topDown->_indexFromOffset(CCPoint(10, c.y)), c.row) << "top-down y " << c.y;
    EXPECT_EQ(topDown->_offsetFromIndex(0).y, 80.0f);

    Rows others(5);
    CCTableView* bottomUp = MakeTable(&others, kCCTableViewFillBottomUp);
    EXPECT_EQ(bottomUp->_indexFromOffset(CCPoint(10, 0)), 0);
    EXPECT_EQ(bottomUp->_indexFromOffset(CCPoint(10, -5)), 0);
    EXPECT_EQ(bottomUp->_indexFromOffset(CCPoint(10, 99)), 4);
    EXPECT_EQ(bottomUp->_indexFromOffset(CCPoint(10, 100)), -1);

    Rows none(0);
    EXPECT_EQ(MakeTable(&none, kCCTableViewFillTopDown)->_indexFromOffset(CCPoint(0, 0)), -1);
}

TEST_F(TableViewTest, OnlyVisibleRowsExistAndScrolledOutRowsAreReused) {
    Rows rows(10); // 200 high in a 50-high view, top rows shown first
    CCTableView* table = MakeTable(&rows, kCCTableViewFillTopDown);
    for (unsigned i = 0; i < 3; ++i) EXPECT_NE(table->cellAtIndex(i), nullptr) << i;
    EXPECT_EQ(table->cellAtIndex(3), nullptr);
    EXPECT_EQ(table->getContentOffset().y, -150.0f);

    table->setContentOffset(CCPoint(0, -100)); // rows 2..4 (row 4 only partly)
    EXPECT_EQ(table->cellAtIndex(0), nullptr);
    EXPECT_NE(table->cellAtIndex(4), nullptr);
    EXPECT_GT(rows.reused, 0);
    EXPECT_EQ(table->cellAtIndex(2)->getPositionY(), 140.0f);
}

TEST_F(TableViewTest, ATapSelectsARowAndADragScrollsBackIntoBounds) {
    Rows rows(10);
    CCTableView* table = MakeTable(&rows, kCCTableViewFillTopDown);
    // The view spans y 5..55; the top row is at the top.
    Touch(1, &CCEGLView::handleTouchesBegin, 20, 50);
    Touch(1, &CCEGLView::handleTouchesEnd, 20, 50);
    EXPECT_EQ(rows.touched, std::vector<int>{0});
    EXPECT_EQ(rows.highlighted, std::vector<int>{0});

    // Dragging up by 30 scrolls the rows up and selects nothing.
    Touch(2, &CCEGLView::handleTouchesBegin, 20, 20);
    Touch(2, &CCEGLView::handleTouchesMove, 20, 50);
    EXPECT_EQ(table->getContentOffset().y, -120.0f);
    Touch(2, &CCEGLView::handleTouchesEnd, 20, 50);
    EXPECT_EQ(rows.touched, std::vector<int>{0});
    EXPECT_NE(table->cellAtIndex(3), nullptr);

    // Dragging down past the top glides on after the release, then settles back at the top.
    Touch(3, &CCEGLView::handleTouchesBegin, 20, 50);
    Touch(3, &CCEGLView::handleTouchesMove, 20, 10);
    EXPECT_EQ(table->getContentOffset().y, -160.0f);
    Touch(3, &CCEGLView::handleTouchesEnd, 20, 10);
    EXPECT_EQ(table->getContentOffset().y, -160.0f);
    for (int tick = 0; tick < 30; ++tick) CCDirector::sharedDirector()->mainLoop(1.0f / 30);
    EXPECT_FALSE(table->isDecelerating());
    EXPECT_FLOAT_EQ(table->getContentOffset().y, -150.0f);

    // A touch outside the view is not the table's.
    Touch(4, &CCEGLView::handleTouchesBegin, 60, 60);
    Touch(4, &CCEGLView::handleTouchesEnd, 60, 60);
    EXPECT_EQ(rows.touched.size(), 1u);
}

} // namespace
} // namespace cocos2d::extension
