// The text path panel over the recording canvas services (view (-1024, -1024, 2048, 2048) on a visible
// area of 1200 x 400, so a canvas point p shows at (p.x + 600, p.y + 200)): the presets place the path
// from p[0] cut to whole units with single-precision sums and write in either state; the sliders preview
// while they move and record one change on release, in canvas units; the points posted by the canvas view
// are shown without writing, held at the sliders' ends, and the sliders write again 15 ticks later.
#include "text_panels_support.h"

#include "editor/panels/PointBezierPathPanel.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCScene.h"

#include <algorithm>
#include <limits>

using namespace cocos2d;
using namespace cocos2d::extension;
using test_support::SceneClock;

namespace text_panels_test {
namespace {

// The same size the panel gets in SetUp, which the layout test divides into preset rows and
// coordinate rows.
constexpr float kPathPanelWidth = 470, kPathPanelHeight = 330;

// Row r names point r / 2, with even rows its x and odd rows its y; row 5, for example, gives
// "pointBezierPath_2_y".
std::string Key(int row) { return "pointBezierPath_" + std::to_string(row / 2) + (row % 2 ? "_y" : "_x"); }

// Needs at least eight values, taken in Key order: x0, y0, x1, y1 and so on.
CCDictionary* Points(const std::vector<float>& values) {
    CCDictionary* points = CCDictionary::create();
    for (int r = 0; r < 8; ++r) points->setObject(CCFloat::create(values[static_cast<size_t>(r)]), Key(r));
    return points;
}

// The panel is retained before it joins the scene, and TearDown removes it before releasing it, so
// the panel is still alive between those two steps.
class TextPathPanelTest : public TextPanelsFixture {
protected:
    void SetUp() override {
        panel = PointBezierPathPanel::create();
        panel->retain();
        panel->SetView(&view);
        panel->setContentSize(CCSize(kPathPanelWidth, kPathPanelHeight));
        scene()->addChild(panel);
        // The first point is fractional on purpose, so the presets show it cut to whole units:
        // 100.6 becomes 100 and 200.2 becomes 200.
        view.textFormat.BPx0 = 100.6f;
        view.textFormat.BPy0 = 200.2f;
    }
    void TearDown() override {
        panel->removeFromParent();
        panel->release();
        TextPanelsFixture::TearDown();
    }
    // Slider rows follow the same order as Key, so row 6 is p[3].x.
    CCControlSlider* Slider(int row) const {
        return dynamic_cast<CCControlSlider*>(
            panel->getChildByTag(PointBezierPathPanel::kTagFirstSlider + row));
    }
    CCControlButton* Preset(int tag) const {
        return dynamic_cast<CCControlButton*>(panel->getChildByTag(tag));
    }
    std::vector<float> SliderValues() const {
        std::vector<float> values;
        for (int r = 0; r < 8; ++r) values.push_back(Slider(r)->getValue());
        return values;
    }
    // Flattens the layer's path in Key order, so it compares directly with SliderValues and
    // Points.
    std::vector<float> PathOf(const DRAWING_TEXT_FORMAT& f) const {
        return {f.BPx0, f.BPy0, f.BPx1, f.BPy1, f.BPx2, f.BPy2, f.BPx3, f.BPy3};
    }

    PointBezierPathPanel* panel = nullptr;
};

// Preset 1's offsets are {50, 0, 700, 0, 800, 0}, so from (100, 200) the x values are 100, 150,
// 800 and 900. On screen these become 700 and 750, while 1400 and 1500 are held at 1200.
TEST_F(TextPathPanelTest, PresetOneKeepsTheCutFirstPointAndShowsThePathOnTheSliders) {
    Tap(Preset(1));
    EXPECT_EQ(Writes(), std::vector<std::string>{"setLayerTextDrawingFormat true"});
    EXPECT_EQ(PathOf(view.textFormat), (std::vector<float>{100, 200, 150, 200, 800, 200, 900, 200}));
    // On the screen: x + 600 (held at 1200), y + 200 (the top end, 400).
    EXPECT_EQ(SliderValues(), (std::vector<float>{700, 400, 750, 400, 1200, 400, 1200, 400}));
    EXPECT_EQ(LabelText(panel, 201), "p[0].x: 700.00");
    EXPECT_EQ(LabelText(panel, 205), "p[2].x: 1200.00");
    // Tapping a preset also leaves the panel refusing posts, as it does right after a post.
    EXPECT_FALSE(panel->canBePostNotification());
}

// Offsets of p[1], p[2] and p[3] from p[0] for each preset, as the user's presets are drawn.
TEST_F(TextPathPanelTest, EachPresetPlacesItsThreePointsAtSinglePrecisionSumsFromTheCutFirstPoint) {
    // One row per preset, indexed by tag - 1, holding the offsets of p[1].x, p[1].y, p[2].x,
    // p[2].y, p[3].x and p[3].y.
    const float offsets[14][6] = {
        {50, 0, 700, 0, 800, 0},
        {-142, 399, 598, 399, 456, 0},
        {-238, 507, 384, 507, 146, 0},
        {383, 259, 417, 259, 800, 0},
        {212, -162, 588, -162, 800, 0},
        {383, -298, 417, -298, 800, 0},
        {312.92f, 236.73f, 341.3f, -241.35f, 684.34f, 19.3f},
        {242.95f, 425.2f, 246.53f, -351.8f, 455.88f, 50.48f},
        {-420.62f, -237.91f, -420.12f, -476.42f, 44.82f, -637.19f},
        {525.26f, 9.96f, 529.91f, -509.3f, 0, -509.3f},
        {515.3f, 0, 516.37f, 548.87f, 0, 548.13f},
        {497.53f, -156.7f, 601.77f, -199.58f, 785.31f, -240.85f},
        {497.53f, 184.7f, 601.77f, 240.19f, 785.31f, 287.72f},
        {-0.69f, -208.88f, -2.68f, -387.13f, 0.3f, -571.92f},
    };
    for (int tag = 1; tag <= 14; ++tag) {
        SCOPED_TRACE(tag);
        view.textFormat.BPx0 = -37.9f; // cut toward zero: -37
        view.textFormat.BPy0 = 12.99f;
        const float* d = offsets[tag - 1];
        // The expected sums are float arithmetic on the cut point; for preset 7, p[1].x is -37 +
        // 312.92f.
        const float x0 = -37, y0 = 12;
        ASSERT_NE(Preset(tag), nullptr);
        Tap(Preset(tag));
        EXPECT_EQ(PathOf(view.textFormat), (std::vector<float>{x0, y0, x0 + d[0], y0 + d[1], x0 + d[2],
                                                               y0 + d[3], x0 + d[4], y0 + d[5]}));
    }
    const std::vector<std::string> writes = Writes();
    EXPECT_EQ(writes.size(), 14u) << "each preset writes, also within the pause after the one before";
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "setLayerTextDrawingFormat true"), 14);
}

TEST_F(TextPathPanelTest, ASliderPreviewsWhileMovingAndRecordsOneChangeInCanvasUnitsOnRelease) {
    CCControlSlider* x3 = Slider(6);
    // Row 6 is p[3].x. The drag goes in four steps from its current value to screen x 900.
    touches().drag(OnSlider(x3, x3->getValue()), OnSlider(x3, 900), 4);
    const std::vector<std::string> writes = Writes();
    // Every write but the last comes from a preview during the drag; only the release records a
    // change.
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "setLayerTextDrawingFormat true"), 1);
    EXPECT_EQ(writes.back(), "setLayerTextDrawingFormat true");
    // The screen value back in canvas units, cut to a whole number; the other points as read.
    const float screen = x3->getValue();
    EXPECT_NEAR(screen, 900, 1);
    // The screen value has 600 taken off and is then truncated by the int cast: about 900 gives
    // 300.
    EXPECT_EQ(view.textFormat.BPx3, static_cast<float>(static_cast<int>(screen - 600)));
    // A point whose slider did not move keeps its unrounded canvas value.
    EXPECT_EQ(view.textFormat.BPx0, 100.6f);
    char label[32];
    // The label shows the screen value with two decimals; tag 207 is label 201 plus row 6.
    std::snprintf(label, sizeof label, "p[3].x: %0.2f", screen);
    EXPECT_EQ(LabelText(panel, 207), label);
}

TEST_F(TextPathPanelTest, PostedPointsAreShownHeldAtTheEndsAndTheSlidersWriteAgainFifteenTicksLater) {
    // p[0] lies left of the view: its slider shows 0 and the layer keeps its point.
    panel->setPathType(Points({-50, 30, 100, 300, 900, 390, 1250, 500}));
    EXPECT_EQ(SliderValues(), (std::vector<float>{0, 30, 100, 300, 900, 390, 1200, 400}));
    EXPECT_EQ(LabelText(panel, 201), "p[0].x: 0.00");
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(view.textFormat.BPx0, 100.6f);

    // Fourteen of the fifteen ticks: the pause that followed the post still holds, so a drag
    // writes nothing.
    SceneClock::tick(14);
    CCControlSlider* y1 = Slider(3);
    touches().drag(OnSlider(y1, y1->getValue()), OnSlider(y1, 100), 3);
    EXPECT_TRUE(Writes().empty()) << "within 0.5 s of the post";
    SceneClock::tick(1);
    EXPECT_TRUE(panel->canBePostNotification());
    touches().drag(OnSlider(y1, y1->getValue()), OnSlider(y1, 50), 3);
    EXPECT_FALSE(Writes().empty());
    EXPECT_EQ(Writes().back(), "setLayerTextDrawingFormat true");
    // Only y1 is written back; p[0] keeps the layer's 100.6 even though its slider shows 0.
    EXPECT_EQ(view.textFormat.BPx0, 100.6f) << "the slider of p[0] did not move";
}

TEST_F(TextPathPanelTest, EachPostStartsItsOwnPauseAndTheFirstToEndEndsIt) {
    panel->setPathType(Points({1, 2, 3, 4, 5, 6, 7, 8}));
    // The second post comes at tick 10. The pause still ends at tick 15, which is 15 ticks after
    // the first post, not at tick 25.
    SceneClock::tick(10);
    panel->setPathType(Points({1, 2, 3, 4, 5, 6, 7, 8}));
    SceneClock::tick(4);
    EXPECT_FALSE(panel->canBePostNotification());
    SceneClock::tick(1);
    EXPECT_TRUE(panel->canBePostNotification());
}

TEST_F(TextPathPanelTest, AnIncompletePostAViewOfNoSizeAndAStrayTagChangeNothing) {
    // Each post lacks one of the eight keys in turn, and none of them changes a slider.
    for (int r = 0; r < 8; ++r) {
        CCDictionary* points = Points({1, 2, 3, 4, 5, 6, 7, 8});
        points->removeObjectForKey(Key(r));
        panel->setPathType(points);
    }
    // A NaN coordinate makes the whole post ignored too. The sliders stay at 0 and no pause
    // starts.
    panel->setPathType(Points({1, 2, 3, std::numeric_limits<float>::quiet_NaN(), 5, 6, 7, 8}));
    EXPECT_EQ(SliderValues(), (std::vector<float>(8, 0)));
    EXPECT_TRUE(panel->canBePostNotification());

    // Without a document the view has no size: nothing is mapped, the sliders write nothing, and a preset
    // still writes its points.
    view.viewPos = VL_RECT{0, 0, 0, 0};
    CCControlSlider* x0 = Slider(0);
    // With the view sized 0 x 0, the drag maps nothing and writes nothing.
    touches().drag(OnSlider(x0, 0), OnSlider(x0, 300), 3);
    EXPECT_TRUE(Writes().empty());
    // Preset 4 still writes. From x0 = 100 its p[3].x offset of 800 gives 900.
    Tap(Preset(4));
    EXPECT_EQ(Writes(), std::vector<std::string>{"setLayerTextDrawingFormat true"});
    EXPECT_EQ(view.textFormat.BPx3, 900);
    EXPECT_TRUE(panel->canBePostNotification()) << "no points to show";

    view.calls.clear();
    // Tags 15 and 0 lie outside the presets 1..14, so neither press reaches the view.
    CCNode stray;
    stray.setTag(15);
    panel->onButton(&stray, CCControlEventTouchUpInside);
    stray.setTag(0);
    panel->onButton(&stray, CCControlEventTouchUpInside);
    EXPECT_TRUE(view.calls.empty());

    PointBezierPathPanel* bare = PointBezierPathPanel::create();
    // A panel with no view and no layout ignores the post and starts no pause.
    bare->setPathType(Points({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(bare->canBePostNotification()) << "before its layout";
}

TEST_F(TextPathPanelTest, TheLayoutPlacesPresetsInThreeColumnsAndOneRowPerCoordinate) {
    const float content = kPathPanelHeight - panel->getPanelBarHeight();
    // Five preset rows (14 presets over 3 columns) fill the content, with a row pitch of k + 1.
    // Each row's centre is cut to an int.
    const float k = (content - 8) / 5;
    for (int i = 0; i < 14; ++i) {
        CCControlButton* preset = Preset(i + 1);
        ASSERT_NE(preset, nullptr) << i;
        // Columns sit 75 apart, and each button is 74 wide, which leaves a one-unit gap between
        // them.
        EXPECT_EQ(preset->getPosition().x, 40 + 75 * (i % 3)) << i;
        EXPECT_EQ(preset->getPosition().y,
                  static_cast<int>(content - static_cast<float>(i / 3) * (k + 1) - k / 2))
            << i;
        EXPECT_EQ(preset->getContentSize().width, 74) << i;
        EXPECT_FLOAT_EQ(preset->getContentSize().height, k) << i;
    }
    // Before any value is shown, the labels carry no decimals, unlike the "%0.2f" labels that
    // appear after an update.
    const char* labels[] = {"p[0].x: 0",   "p[0].y: 0", "p[1].x: 0",   "p[1].y: 0",
                            "p[2].x: 800", "p[2].y: 0", "p[3].x: 800", "p[3].y: 0"};
    // There is one row per coordinate. Row r is centred at q * (7 - r) + q / 2, so p[0].x is at
    // the top.
    const float q = content / 8;
    for (int r = 0; r < 8; ++r) {
        EXPECT_EQ(LabelText(panel, 201 + r), labels[r]);
        EXPECT_FLOAT_EQ(panel->getChildByTag(201 + r)->getPosition().y, q * (7 - r) + q / 2) << r;
        EXPECT_EQ(Slider(r)->getPosition().x, 387) << r;
        // Sliders on x rows run to kWidth and sliders on y rows run to kHeight, each starting at
        // 0.
        EXPECT_EQ(Slider(r)->getMaximumValue(), r % 2 ? kHeight : kWidth) << r;
        EXPECT_EQ(Slider(r)->getValue(), 0) << r;
    }
    EXPECT_TRUE(view.calls.empty()) << "laying out reads and writes nothing";
}

} // namespace
} // namespace text_panels_test
