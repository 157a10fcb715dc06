// The brush and eraser bars as the root layer makes them, over the real canvas view on a real document:
// a size chosen on the brush bar changes the stroke the canvas draws next (its pixels read back), and the
// root layer's own bars, handed in by its factories, send the favourite and the eraser to its canvas view
// when their tools are chosen.
#include "shell/application/MainView.h"

#include "editor/host/editor_notifications.h"
#include "editor/host/file_utils.h"
#include "editor/panels/BrushesBar.h"
#include "editor/panels/EraserBar.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCNotificationCenter.h"
#include "support/canvas_view_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace cocos2d;

namespace canvas_test {
namespace {

// The user's folders in a temporary home, with a favourites file of the package's brushes.
struct TemporaryHome {
    TemporaryHome() {
        std::filesystem::create_directories(home.File("Documents"));
        std::ofstream(home.File("Documents/favouritebrushconfig.txt")) << "brush_1\npen_1\n";
    }
    test_support::TempDir home{"brush_bar_home"};
    test_support::EnvGuard homeVar{"HOME", home.Path().c_str()};
    test_support::EnvGuard config{"XDG_CONFIG_HOME", home.File("config").c_str()};
};

class BrushBarCanvas : public CanvasViewTest {
protected:
    // The height, in canvas pixels, of the stroke drawn with the canvas view's brush along the row `y`
    // from x 100 to 300 of the active layer, measured down the column x 200.
    int StrokeHeightAt(int y) {
        const int layer = active();
        void* brush = view->brushForStroke();
        VLD_BeginOneStroke(context);
        for (int x = 100; x <= 300; x += 4)
            VLD_StrokeTo(context, brush, 0x000000, x, y, 1.0f, x == 100 ? 5.1f : 0.01f);
        VLD_EndOneStroke(context);
        VLD_WaitRefreshed2(context);
        constexpr int kSpan = 120;
        std::vector<unsigned char> pixels(kSpan * 4, 0);
        VLD_PaintLayer_CopyToContinuousMemory(context, layer, VL_RECT{200, y - kSpan / 2, 1, kSpan},
                                              pixels.data());
        int painted = 0;
        for (int row = 0; row < kSpan; ++row) painted += pixels[row * 4 + 3] > 8 ? 1 : 0;
        return painted;
    }

    TemporaryHome user;
};

TEST_F(BrushBarCanvas, ASizeChosenOnTheBarChangesTheNextStroke) {
    BrushesBar* bar = MainView::createBrushesBar(view);
    ASSERT_NE(bar, nullptr);
    root->addChild(bar, 1, kTagBrushesBar);
    EXPECT_EQ(bar->getBrushDelegate(), view);
    EXPECT_EQ(bar->getContentSize().height, kPropertyBarHeight);
    EXPECT_EQ(bar->getContentSize().width, visible().width);
    EXPECT_EQ(bar->getPosition().y, visible().height - kPropertyBarHeight) << "the strip along the top";
    ASSERT_EQ(bar->getBrushNames(), (std::vector<std::string>{"brush_1", "pen_1"}));

    bar->setCurrentBrush();
    ASSERT_NE(view->m_pBrush, nullptr);
    ASSERT_TRUE(BrushConfig::sharedBrushConfig()->doesHaveRecord("brush_1")) << "the canvas loaded it";
    auto* radius = bar->sliders().slider(kBrushPropertyRadius);
    EXPECT_FLOAT_EQ(radius->getValue(), VLD_GetBrushParam(context, view->m_pBrush, kBrushPropertyRadius))
        << "the slider shows the brush's own radius";

    radius->setValue(0.5f);
    EXPECT_FLOAT_EQ(VLD_GetBrushParam(context, view->m_pBrush, kBrushPropertyRadius), 0.5f);
    const int thin = StrokeHeightAt(300);
    radius->setValue(2.5f);
    const int thick = StrokeHeightAt(500);
    EXPECT_GT(thin, 0) << "the stroke was drawn";
    EXPECT_GT(thick, 3 * thin) << "a radius of e^2.5 against e^0.5 pixels: " << thin << " and " << thick;

    // The other favourite and back: the size chosen for the first comes back with it.
    bar->selectBrush(bar->getBrushButtons()[1], cocos2d::extension::CCControlEventTouchUpInside);
    bar->selectBrush(bar->getBrushButtons()[0], cocos2d::extension::CCControlEventTouchUpInside);
    EXPECT_FLOAT_EQ(VLD_GetBrushParam(context, view->m_pBrush, kBrushPropertyRadius), 2.5f);
    EXPECT_EQ(StrokeHeightAt(700), thick);
}

// The brush settings in the document's history after event `from`.
int BrushSettingsLoggedAfter(CPaintCanvas* canvas, int from) {
    int settings = 0;
    for (int index = from + 1; index <= canvas->GetEventIndex(); ++index)
        settings += canvas->GetDatabase()->GetEventClassFromEventIndex(index) == EVENT_BRUSH_PARAM ? 1 : 0;
    return settings;
}

// A drag of the radius slider puts one brush setting into the document's history, not one per step; a
// drag whose touch is cancelled still sizes the next stroke, as the bar shows it.
TEST_F(BrushBarCanvas, ADraggedSliderLogsOneSettingAndACancelledDragStillSizesTheNextStroke) {
    BrushesBar* bar = MainView::createBrushesBar(view);
    ASSERT_NE(bar, nullptr);
    root->addChild(bar, 1, kTagBrushesBar);
    bar->setCurrentBrush();
    ASSERT_NE(view->m_pBrush, nullptr);
    auto* radius = bar->sliders().slider(kBrushPropertyRadius);
    const CCRect box = radius->boundingBox();
    const CCPoint left = bar->convertToWorldSpace(CCPoint(box.getMinX() + 4, box.getMidY()));
    const auto slide = [&](float distance, bool cancelled) {
        std::unique_ptr<CCTouch> touch = touchAt(left);
        ASSERT_TRUE(radius->ccTouchBegan(touch.get(), nullptr));
        constexpr int kSteps = 8;
        for (int step = 1; step <= kSteps; ++step) {
            touch = touchAt(CCPoint(left.x + distance * step / kSteps, left.y));
            radius->ccTouchMoved(touch.get(), nullptr);
        }
        if (cancelled)
            radius->ccTouchCancelled(touch.get(), nullptr);
        else
            radius->ccTouchEnded(touch.get(), nullptr);
    };
    const float before = VLD_GetBrushParam(context, view->m_pBrush, kBrushPropertyRadius);

    int from = canvas()->GetEventIndex();
    slide(box.size.width / 4, false);
    EXPECT_EQ(BrushSettingsLoggedAfter(canvas(), from), 1);
    EXPECT_NE(radius->getValue(), before) << "the drag moved the slider";
    EXPECT_FLOAT_EQ(VLD_GetBrushParam(context, view->m_pBrush, kBrushPropertyRadius), radius->getValue());
    const int thin = StrokeHeightAt(300);

    from = canvas()->GetEventIndex();
    slide(box.size.width / 2, true);
    EXPECT_EQ(BrushSettingsLoggedAfter(canvas(), from), 0) << "nothing until a stroke needs it";
    const int thick = StrokeHeightAt(500);
    EXPECT_FLOAT_EQ(VLD_GetBrushParam(context, view->m_pBrush, kBrushPropertyRadius), radius->getValue());
    EXPECT_EQ(BrushSettingsLoggedAfter(canvas(), from), 1);
    EXPECT_GT(thin, 0) << "the stroke was drawn";
    EXPECT_GT(thick, thin) << "the cancelled drag's larger radius";
}

// The root layer of the program, whose canvas view opens at once rather than on the scene's ticks.
class RootLayerBars : public ::testing::Test {
protected:
    void SetUp() override {
        BrushConfig::purgeSharedBrushConfig();
        root = MainView::create();
        ASSERT_NE(root, nullptr);
        DrawView* view = root->getDrawView();
        view->unschedule(schedule_selector(DrawView::openDataFile));
        view->openDataFile();
        ASSERT_EQ(view->getStartupError(), nullptr) << view->getStartupError();
    }
    void TearDown() override {
        if (root) root->release();
        CCPoolManager::sharedPoolManager()->drain();
        BrushConfig::purgeSharedBrushConfig();
    }
    static void post(const char* name) {
        CCNotificationCenter::sharedNotificationCenter()->postNotification(name);
    }

    TemporaryHome user;
    test_support::TempDir caches{"root_layer_bars"};
    test_support::EnvGuard cacheHome{"XDG_CACHE_HOME", caches.Path().c_str()};
    test_support::EnvGuard runtime{"XDG_RUNTIME_DIR", caches.Path().c_str()};
    MainView* root = nullptr;
};

TEST_F(RootLayerBars, TheBarsTheRootLayerMakesSendTheirBrushesToItsCanvasView) {
    ASSERT_TRUE(root->makeBrushesBar());
    ASSERT_TRUE(root->makeEraserBar());
    auto* brushes = dynamic_cast<BrushesBar*>(root->heldPanel(kPanelKindBrushesBar).node);
    auto* erasers = dynamic_cast<EraserBar*>(root->heldPanel(kPanelKindEraserBar).node);
    ASSERT_NE(brushes, nullptr);
    ASSERT_NE(erasers, nullptr);
    EXPECT_EQ(brushes->getTag(), kTagBrushesBar);
    EXPECT_EQ(erasers->getTag(), kTagEraserBar);
    EXPECT_EQ(brushes->getBrushDelegate(), root->getDrawView());
    EXPECT_EQ(erasers->getBrushDelegate(), root->getDrawView());
    ASSERT_FALSE(erasers->getEraserNames().empty()) << "the program's eraser list";

    BrushConfig* config = BrushConfig::sharedBrushConfig();
    post(kNotificationStateDraw);
    EXPECT_TRUE(config->doesHaveRecord("brush_1")) << "the canvas view loaded the first favourite";
    float radius = -9, opaque = -9, pressure = -9, hardness = -9;
    config->readBrushParam("brush_1", &radius, &opaque, &pressure, &hardness);
    EXPECT_FLOAT_EQ(brushes->sliders().slider(kBrushPropertyRadius)->getValue(),
                    std::min(std::max(radius, -2.0f), 5.0f));

    const std::string eraser = erasers->getEraserNames()[0];
    post(kNotificationStateEraser);
    EXPECT_TRUE(config->doesHaveRecord(eraser.c_str())) << eraser;

    root->showPropertyPanel(true);
    post(kNotificationBarBrushAppear);
    EXPECT_EQ(root->getChildByTag(kTagBrushesBar), brushes);
    post(kNotificationBarEraserAppear);
    EXPECT_EQ(root->getChildByTag(kTagEraserBar), erasers);
    EXPECT_EQ(root->getChildByTag(kTagBrushesBar), nullptr);
}

} // namespace
} // namespace canvas_test
