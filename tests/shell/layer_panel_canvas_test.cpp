// The layer panel over the real canvas view and a real document: layers added, hidden, reordered (a drop
// below the last row included) and deleted from the panel change the document; undo and redo on the
// canvas, and every other change of the stack, reload the list so that its rows follow; the background
// panel's picks reach the document and the layer panel's background row.
#include "support/canvas_view_fixture.h"
#include "support/image_codecs.h"

#include "editor/host/editor_notifications.h"
#include "editor/kit/CCMyControlSlider.h"
#include "editor/kit/CITableView.h"
#include "editor/panels/BackgroundPanel.h"
#include "editor/panels/LayerPanel.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCScene.h"

#include <functional>

using cocos2d::CCPoint;
using cocos2d::CCSize;

namespace canvas_test {
namespace {

constexpr int kEyeTag = 456;

// The panel, 200 x 300 with rows of 200 x 50, at the origin of a running scene whose touches go through the
// real dispatcher: its list is 200 x 202 at (0, 75); add at (145, 12), delete at (175, 12).
class LayerPanelOnCanvas : public CanvasViewTest {
protected:
    void SetUp() override {
        CanvasViewTest::SetUp();
        harness = std::make_unique<test_support::SceneHarness>(400, 300);
        view->setTableViewCellSize(CCSize(200, 50));
        panel = LayerPanel::create(CCSize(200, 300), CCSize(200, 50), view);
        harness->scene()->addChild(panel);
    }
    void TearDown() override {
        panel = nullptr;
        harness.reset();
        CanvasViewTest::TearDown();
    }
    void Tap(const CCPoint& at) { harness->touches().tap(at); }
    CITableView* table() const { return panel->getTableView(); }
    // The rows the list shows, top first, as the stack positions they stand for.
    std::vector<int> Rows() const {
        std::vector<int> rows;
        for (unsigned row = 0; row < 20; ++row)
            if (cocos2d::extension::CCTableViewCell* cell = table()->cellAtIndex(row))
                rows.push_back(cell->getTag());
        return rows;
    }
    std::vector<int> Stack() const {
        std::vector<int> positions;
        for (int p = count() - 1; p >= 0; --p) positions.push_back(p);
        return positions;
    }
    // A point of `row` (x from its left end) in the world.
    CCPoint OnRow(int row, float x) const {
        cocos2d::extension::CCTableViewCell* cell = table()->cellAtIndex(static_cast<unsigned>(row));
        return cell ? cell->convertToWorldSpace(CCPoint(x, 25)) : CCPoint(-1, -1);
    }

    std::unique_ptr<test_support::SceneHarness> harness;
    LayerPanel* panel = nullptr;
};

TEST_F(LayerPanelOnCanvas, LayersAddedHiddenReorderedAndDeletedFromThePanelChangeTheDocument) {
    ASSERT_EQ(count(), 1);
    EXPECT_EQ(Rows(), std::vector<int>{0});
    const int first = idAt(0);

    Tap(CCPoint(145, 12));
    Tap(CCPoint(145, 12));
    ASSERT_EQ(count(), 3);
    EXPECT_EQ(Rows(), Stack());
    const int second = idAt(1), third = idAt(2);
    EXPECT_EQ(active(), third);
    EXPECT_EQ(VLD_Layer_GetType(context, third), PAINT_LAYER);

    // The eye of the bottom row hides the first layer.
    Tap(OnRow(2, 28));
    EXPECT_EQ(VLD_Layer_IsVisible(context, first), 0);
    auto* eye =
        dynamic_cast<cocos2d::extension::CCControlButton*>(table()->cellAtIndex(2)->getChildByTag(kEyeTag));
    ASSERT_NE(eye, nullptr);
    EXPECT_TRUE(eye->isHighlighted());

    // The top row dropped below the last row goes to the bottom of the stack.
    const CCPoint grip = OnRow(0, 183);
    harness->touches().drag(grip, CCPoint(grip.x, 80));
    EXPECT_EQ(idAt(0), third);
    EXPECT_EQ(idAt(1), first);
    EXPECT_EQ(idAt(2), second);
    EXPECT_EQ(Rows(), Stack()) << "the rows follow the new order";
    // The hidden layer's row is now the middle one, still showing it hidden.
    eye = dynamic_cast<cocos2d::extension::CCControlButton*>(table()->cellAtIndex(1)->getChildByTag(kEyeTag));
    EXPECT_TRUE(eye->isHighlighted());

    // The bottom row dropped on the top row goes to the top.
    const CCPoint bottomGrip = OnRow(2, 183);
    harness->touches().drag(bottomGrip, OnRow(0, 183));
    EXPECT_EQ(idAt(2), third);

    Tap(CCPoint(175, 12)); // deletes the active layer (the third)
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(VLD_Layer_GetType(context, third), -1);
    EXPECT_EQ(Rows(), Stack());
    Tap(CCPoint(175, 12));
    Tap(CCPoint(175, 12)); // never the last layer
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(Rows(), Stack());
}

TEST_F(LayerPanelOnCanvas, UndoAndRedoOnTheCanvasAndTheRowsFollow) {
    Tap(CCPoint(145, 12));
    Tap(CCPoint(145, 12));
    const int top = idAt(2);
    Tap(CCPoint(175, 12));
    ASSERT_EQ(Rows().size(), 2u);

    view->onUndo(); // the deletion
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(Rows(), Stack());
    EXPECT_EQ(idAt(2), top);
    view->onUndo(); // the second addition
    view->onUndo(); // the first
    EXPECT_EQ(Rows(), std::vector<int>{0});
    view->onRedo();
    EXPECT_EQ(Rows(), Stack());
    EXPECT_EQ(count(), 2);
    view->onRedo();
    view->onRedo();
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(Rows(), Stack());
}

// Every change of the stack reloads the list once; changes inside a layer do not.
TEST_F(LayerPanelOnCanvas, TheListIsReloadedAfterEveryChangeOfTheStack) {
    const std::string picture = caches.File("picture.png");
    ASSERT_TRUE(test_support::imwrite(picture, cv::Mat(20, 30, CV_8UC3, cv::Scalar(10, 200, 30))));
    const auto paintLayer = [&] {
        for (int p = 0; p < count(); ++p)
            if (VLD_Layer_GetType(context, idAt(p)) == PAINT_LAYER) return idAt(p);
        return -1;
    };
    const struct {
        const char* what;
        std::function<void()> act;
        size_t reloads;
    } cases[] = {
        {"add a paint layer", [&] { view->addLayer(); }, 1},
        {"add a text layer", [&] { view->addLayer2(); }, 1},
        {"import a picture as a layer", [&] { view->importImage(picture.c_str(), false); }, 1},
        {"import a picture that cannot be read",
         [&] { view->importImage(caches.File("none.png").c_str(), false); }, 0},
        {"reorder", [&] { view->tableCellMoved(0, 2); }, 1},
        {"delete", [&] { view->deleteLayer(); }, 1},
        {"undo a change of the stack", [&] { view->onUndo(); }, 1},
        {"redo it", [&] { view->onRedo(); }, 1},
        {"hide a layer", [&] { VLD_Layer_SetVisible(context, idAt(0), false); }, 0},
        {"undo the hiding", [&] { view->onUndo(); }, 1},
        {"paint", [&] { paintCell(paintLayer(), 0, 0, 0xFF0000FF); }, 0},
        {"undo the painting", [&] { view->onUndo(); }, 0},
        {"redo the painting", [&] { view->onRedo(); }, 0},
        {"clear a layer", [&] { view->clearLayer(); }, 0},
        {"open a document", [&] { view->openImage(view->getTempFilePath()); }, 1},
        {"a new document", [&] { view->newImage(); }, 1},
        {"the return from playback",
         [&] {
             VL_RECT rect{-1024, -1024, 2048, 2048};
             view->playEdit(view->getTempFilePath(), &rect);
         },
         1},
    };
    for (const auto& c : cases) {
        test_support::NotificationRecorder reloads({kNotificationTableViewReload});
        c.act();
        context = view->m_pContext; // a reopen makes a new one
        EXPECT_EQ(reloads.count(kNotificationTableViewReload), c.reloads) << c.what;
        EXPECT_EQ(Rows(), Stack()) << c.what;
    }
}

TEST_F(LayerPanelOnCanvas, ARowDroppedBelowTheLastGoesToTheBottomOfTheStack) {
    view->addLayer();
    view->addLayer();
    const int bottom = idAt(0), middle = idAt(1), top = idAt(2);
    view->tableCellMoved(0, -1);
    EXPECT_EQ(idAt(0), top);
    EXPECT_EQ(idAt(1), bottom);
    EXPECT_EQ(idAt(2), middle);
    view->tableCellMoved(2, -1); // the bottom row itself: nothing moves
    EXPECT_EQ(idAt(0), top);
    view->onUndo();
    EXPECT_EQ(idAt(2), top) << "one logged move";
}

TEST_F(LayerPanelOnCanvas, TheBackgroundPanelsPicksReachTheDocumentAndTheLayerPanelsThumbnail) {
    auto* backgrounds = BackgroundPanel::create();
    backgrounds->setView(view);
    backgrounds->setContentSize(CCSize(250, 300));
    ASSERT_GE(backgrounds->getImageNames().size(), 2u) << "the shipped list";
    harness->scene()->addChild(backgrounds);
    backgrounds->setPosition(CCPoint(150, 0));

    // The canvas posts the new background; the root layer forwards it to the layer panel.
    test_support::NotificationRecorder posts({kNotificationSetBackgroundCell});
    backgrounds->onBackgroundBtn(backgrounds->getGridButton(2),
                                 cocos2d::extension::CCControlEventTouchUpInside);
    const std::string picked = backgrounds->getImageNames()[1] + ".png";
    char name[512] = {};
    VLD_GetBackground(context, name);
    EXPECT_EQ(name, picked);
    ASSERT_EQ(posts.count(kNotificationSetBackgroundCell), 1u);
    panel->setBackgroundCell(posts.entries().back().object);
    ASSERT_NE(panel->getBackgroundThumb(), nullptr);
    EXPECT_GT(panel->getBackgroundThumb()->getContentSize().width, 0.0f);

    backgrounds->onBackgroundBtn(backgrounds->getGridButton(1),
                                 cocos2d::extension::CCControlEventTouchUpInside);
    VLD_GetBackground(context, name);
    EXPECT_STREQ(name, "null");

    // The slider's ratio reaches the document: a preview, then the value the release commits.
    ASSERT_NE(backgrounds->getZoomSlider(), nullptr);
    backgrounds->setZoomRatio(2);
    EXPECT_FLOAT_EQ(VLD_GetBackgroundRatio(context), 2.0f);
    backgrounds->sliderValueChanged(backgrounds->getZoomSlider(),
                                    cocos2d::extension::CCControlEventTouchUpInside);
    view->onUndo();
    EXPECT_FLOAT_EQ(VLD_GetBackgroundRatio(context), 1.0f) << "the committed ratio is one logged step";

    backgrounds->removeFromParent();
}

} // namespace
} // namespace canvas_test
