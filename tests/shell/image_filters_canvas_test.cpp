// The image filter list and bar over the real canvas view and a real document: a filter chosen from the
// list lands on the active layer and the bar shows its parameters; a parameter set from the bar's slider
// changes what the layer draws, previewed while it moves and recorded once on release; undo and redo step
// the change and the filter through the view.
#include "support/canvas_view_fixture.h"

#include "editor/host/editor_notifications.h"
#include "editor/panels/ImageFiltersBar.h"
#include "editor/panels/ImageFiltersNamePanel.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCLabelTTF.h"

#include <numeric>

namespace canvas_test {
namespace {

using namespace cocos2d;
using namespace cocos2d::extension;

class FilterPanels : public CanvasViewTest {
protected:
    void SetUp() override {
        CanvasViewTest::SetUp();
        if (HasFatalFailure()) return;
        bar = ImageFiltersBar::create();
        bar->retain();
        bar->setContentSize(CCSize(1024, 50));
        bar->SetView(view);
        // The root layer routes the canvas view's values to the bar.
        CCNotificationCenter::sharedNotificationCenter()->addObserver(
            bar, callfuncO_selector(ImageFiltersBar::setImageFiltersBar), kNotificationSetImageFilterBar,
            nullptr);
        list = ImageFiltersNamePanel::create();
        list->retain();
        list->setContentSize(CCSize(200, 23 + 20 * ImageFiltersNamePanel::kRowHeight)); // every row shown
        list->SetView(view);
    }
    void TearDown() override {
        if (bar) {
            CCNotificationCenter::sharedNotificationCenter()->removeObserver(bar,
                                                                             kNotificationSetImageFilterBar);
            bar->release();
        }
        if (list) list->release();
        CanvasViewTest::TearDown();
    }

    // The composite of the painted area as exported (premultiplied RGBA, over the background).
    std::vector<unsigned char> Pixels() const {
        int columns = 0, rows = 0;
        EXPECT_EQ(VLD_GetExprotImageCount(context, &columns, &rows, 256, 256), 0);
        std::vector<unsigned char> pixels(256 * 256 * 4, 0);
        int width = 0, height = 0;
        EXPECT_EQ(VLD_ExportToImageBuf(context, pixels.data(), 0, 0, &width, &height, 256, 256), 0);
        return pixels;
    }
    static unsigned long long Sum(const std::vector<unsigned char>& pixels) {
        return std::accumulate(pixels.begin(), pixels.end(), 0ull);
    }
    // Touches the list's row for `name`, as a tap on it does.
    void Choose(const std::string& name) {
        CCTableView* table = list->getTableView();
        for (unsigned idx = 0; idx < list->numberOfCellsInTableView(table); ++idx) {
            CCTableViewCell* cell = table->cellAtIndex(idx);
            auto* label =
                cell ? dynamic_cast<CCLabelTTF*>(cell->getChildByTag(kTagImageFiltersRowName)) : nullptr;
            if (label && name == label->getString()) {
                list->tableCellTouched(table, cell);
                return;
            }
        }
        ADD_FAILURE() << "no row " << name;
    }
    std::string FilterOnLayer() const {
        if (VLD_Layer_GetImageFiltersCount(context, active()) != 1) return "(none)";
        char name[512] = {};
        VLD_Layer_GetFilterName(context, active(), 0, name);
        return name;
    }
    float Brightness() const { return VLD_Layer_GetFilterParam(context, active(), 0, 0).fValue; }

    ImageFiltersBar* bar = nullptr;
    ImageFiltersNamePanel* list = nullptr;
};

TEST_F(FilterPanels, AFilterFromTheListAndAParameterFromTheBarChangeTheLayerAndAreUndoneAndRedone) {
    paintCell(active(), 0, 0, 0x60402080);
    const std::vector<unsigned char> plain = Pixels();

    Choose("Brightness");
    EXPECT_EQ(FilterOnLayer(), "Brightness");
    int brightness = -1;
    VLD_GetAlgorithmFromName("Brightness", brightness);
    EXPECT_EQ(bar->getFilterIndex(), brightness);
    auto* slider =
        dynamic_cast<CCControlSlider*>(bar->getContainer()->getChildByTag(kTagImageFiltersParamSlider + 0));
    ASSERT_NE(slider, nullptr) << "the bar shows the filter's parameter";
    EXPECT_EQ(slider->getValue(), 0.0f);
    const std::vector<unsigned char> neutral = Pixels(); // brightness 0 draws the layer as it was

    // A drag: previews, then the release with the final value.
    slider->setValue(0.2f);
    slider->setValue(0.5f);
    EXPECT_EQ(Brightness(), 0.5f);
    slider->sendActionsForControlEvents(CCControlEventTouchUpInside);
    const std::vector<unsigned char> bright = Pixels();
    EXPECT_GT(Sum(bright), Sum(neutral)) << "the layer draws brighter";
    EXPECT_EQ(Sum(neutral), Sum(plain));

    view->onUndo(); // the parameter, in one step despite the previews
    EXPECT_EQ(FilterOnLayer(), "Brightness");
    EXPECT_EQ(Brightness(), 0.0f);
    EXPECT_EQ(Pixels(), neutral);
    view->onUndo(); // the filter
    EXPECT_EQ(FilterOnLayer(), "(none)");
    EXPECT_EQ(Pixels(), plain);
    view->onRedo();
    EXPECT_EQ(FilterOnLayer(), "Brightness");
    view->onRedo();
    EXPECT_EQ(Brightness(), 0.5f);
    EXPECT_EQ(Pixels(), bright);

    // "Null" from the list takes the filter off again, and the bar shows no filter.
    Choose("Null");
    EXPECT_EQ(FilterOnLayer(), "(none)");
    EXPECT_EQ(bar->getFilterIndex(), -1);
    EXPECT_EQ(bar->getContainer()->getChildrenCount(), 0u);
    EXPECT_EQ(Pixels(), plain);
}

} // namespace
} // namespace canvas_test
