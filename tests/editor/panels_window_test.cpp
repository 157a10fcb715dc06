// The tool panel, the zoom bar, the transform bar and the layer position bar drawn in one real window and
// read back at places computed from their layouts: pictures of one distinctive colour each under the names
// they load, so that a background alone cannot pass (the chosen tool's highlighted picture, each slider's
// thumb at its value along its drawn track, the switch's "on" picture after a touch). The picture is kept
// in the build folder (EDITOR_WINDOW_PICTURES) for a person to look at.
#include "editor/kit/CCMyControlSlider.h"
#include "editor/panels/LayerPosBar.h"
#include "editor/panels/ToolPanel.h"
#include "editor/panels/TransformBar.h"
#include "editor/panels/ZoomBar.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCSprite.h"
#include "support/canvas_services_fake.h"
#include "support/resource_override.h"
#include "support/scene_window.h"
#include "window_test.h"

#include <gtest/gtest.h>

#include <string>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

using editor_window_test::Rgba;
using test_support::SameColour;
using test_support::SceneWindow;
using test_support::ShowsColour;

const QColor kBarBlue(0, 0, 255);
const QColor kToolGrey(128, 128, 128);
const QColor kChosenYellow(255, 255, 0);
const QColor kTrackGreen(0, 200, 0);
const QColor kThumbMagenta(255, 0, 255);
const QColor kButtonWhite(255, 255, 255);
const QColor kApplyCyan(0, 255, 255);
const QColor kCancelOrange(255, 128, 0);
const QColor kSwitchOff(90, 60, 30);

class PanelsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.ready()) << "the window got no GL context";
        resources.addPicture("property_bg.png", 10, 20, Rgba(kBarBlue));
        for (const ToolPanel::Tool& tool : ToolPanel::kTools) {
            resources.addPicture(tool.picture, 20, 20, Rgba(kToolGrey));
            if (tool.highlightedPicture)
                resources.addPicture(tool.highlightedPicture, 20, 20, Rgba(kChosenYellow));
        }
        resources.addPicture("property_sliderTrack.png", 40, 6, Rgba(kTrackGreen));
        resources.addPicture("property_sliderThumb.png", 6, 16, Rgba(kThumbMagenta));
        resources.addPicture("property_zoomout.png", 20, 20, Rgba(kButtonWhite));
        resources.addPicture("property_zoomin.png", 20, 20, Rgba(kButtonWhite));
        resources.addPicture("transform_apply.png", 24, 20, Rgba(kApplyCyan));
        resources.addPicture("transform_cancel.png", 24, 20, Rgba(kCancelOrange));
        resources.addPicture("text_relief1.png", 30, 18, Rgba(kSwitchOff));
        resources.addPicture("text_relief2.png", 30, 18, Rgba(kChosenYellow));
        resources.addPicture("text_editbox.png", 10, 10, Rgba(kButtonWhite));
    }

    // The drawn extent along x of the colour `colour` or the thumb's on the row at `y`, within [from, to].
    static std::pair<float, float> TrackExtent(const QImage& image, float y, float from, float to,
                                               const QColor& colour) {
        float left = -1, right = -1;
        for (float x = from + 0.5f; x < to; x += 1) {
            const QColor c = SceneWindow::colourAt(image, CCPoint(x, y));
            if (!SameColour(c, colour) && !SameColour(c, kThumbMagenta)) continue;
            if (left < 0) left = x - 0.5f;
            right = x + 0.5f;
        }
        return {left, right};
    }

    SceneWindow window{860, 300};
    test_support::TemporaryResources resources;
    test_support::CanvasServicesFake canvas;
};

TEST_F(PanelsWindowTest, TheChosenToolTheThumbsAndTheSwitchShowWhereTheLayoutsPutThem) {
    // The tool panel 30 x 279 at the origin (buttons 20 x 20 centred at x = 15), the brush chosen.
    ToolPanel* tools = ToolPanel::create();
    tools->setContentSize(CCSize(30, 279));
    window.scene()->addChild(tools);
    tools->toolBrush();
    // The bars 820 wide from x = 40, items on their line y = 23: zoom at 200 %, the angle at 270 degrees,
    // the alpha at 0.25 and the switch touched on.
    ZoomBar* zoom = ZoomBar::create();
    zoom->setContentSize(CCSize(820, 44));
    zoom->setPosition(CCPoint(40, 240));
    window.scene()->addChild(zoom);
    zoom->setZoomRatio(2);
    TransformBar* transform = TransformBar::create();
    transform->SetView(&canvas);
    transform->setContentSize(CCSize(820, 44));
    transform->setPosition(CCPoint(40, 180));
    window.scene()->addChild(transform);
    transform->getAngleSlider()->setValue(270);
    LayerPosBar* layers = LayerPosBar::create();
    layers->SetView(&canvas);
    layers->setContentSize(CCSize(820, 44));
    layers->setPosition(CCPoint(40, 120));
    window.scene()->addChild(layers);
    layers->getAlphaSlider()->setValue(0.25f);
    window.touches().tap(CCPoint(40 + 160 + 15, 120 + 23));
    ASSERT_TRUE(layers->isAutoSelectLayer());

    const QImage image = window.draw();
    EXPECT_TRUE(SceneWindow::save(image, EDITOR_WINDOW_PICTURES, "tool_and_property_bars.png"));

    // Each bar's background covers the bar and 1.5 points past its edges, nothing more: black between the
    // bars and above the top one.
    const QColor kBlack(0, 0, 0);
    for (const float y : {287.5f, 230.5f, 170.5f, 116.5f})
        EXPECT_TRUE(ShowsColour(image, CCPoint(600.5f, y), kBlack)) << y;
    EXPECT_TRUE(ShowsColour(image, CCPoint(600.5f, 284.5f), kBarBlue));

    // The tool panel: the brush's highlighted picture, every other tool its normal one.
    const float s = 20, g = 4;
    EXPECT_TRUE(ShowsColour(image, CCPoint(15.5f, 6.5f * s + 9 * g + 4), kChosenYellow)) << "brush";
    EXPECT_TRUE(ShowsColour(image, CCPoint(15.5f, 5.5f * s + 8 * g + 4), kToolGrey)) << "eraser";
    EXPECT_TRUE(ShowsColour(image, CCPoint(15.5f, 9.5f * s + 12 * g + 4), kToolGrey)) << "selection";

    // The zoom bar: buttons 20 x 20 at x1 = 60 + 20 + 10 = 90 and x2 = 110; the separator at
    // x3 = 110 + 20 + 10 = 140; the track (40 wide) centred at x4 = 140 + 20 + 10 = 170; the thumb at
    // (2 - 0.2) / 3.8 of the drawn track.
    const float zoomY = 240 + 23.5f;
    EXPECT_TRUE(ShowsColour(image, CCPoint(40 + 90.5f, zoomY), kButtonWhite));
    EXPECT_TRUE(ShowsColour(image, CCPoint(40 + 110.5f, zoomY), kButtonWhite));
    const auto [zoomLeft, zoomRight] = TrackExtent(image, zoomY, 40 + 142, 40 + 210, kTrackGreen);
    EXPECT_NEAR(zoomLeft, 40 + 150, 3);
    EXPECT_NEAR(zoomRight, 40 + 190, 3);
    const float zoomThumb = zoomLeft + (2 - 0.2f) / 3.8f * 40;
    EXPECT_TRUE(ShowsColour(image, CCPoint(zoomThumb, zoomY), kThumbMagenta));
    EXPECT_TRUE(ShowsColour(image, CCPoint(zoomLeft + (1 - 0.2f) / 3.8f * 40, zoomY), kTrackGreen))
        << "not at 100 %";

    // The transform bar: its slider from x = 300, the thumb at 270 / 360 of the stretched track (60 wide);
    // apply at 760 and cancel at 800.
    const float transformY = 180 + 23.5f;
    const float angleThumb = 40 + 300 + 0.75f * 60;
    EXPECT_TRUE(ShowsColour(image, CCPoint(angleThumb, transformY), kThumbMagenta));
    EXPECT_FALSE(ShowsColour(image, CCPoint(40 + 300 + 0.25f * 60, transformY), kThumbMagenta));
    EXPECT_TRUE(ShowsColour(image, CCPoint(40 + 760.5f, transformY), kApplyCyan));
    EXPECT_TRUE(ShowsColour(image, CCPoint(40 + 800.5f, transformY), kCancelOrange));

    // The layer position bar: the switch on (its highlighted picture from x = 160), the thumb a quarter
    // along the stretched track whose slider is centred at 480.
    const float layersY = 120 + 23.5f;
    EXPECT_TRUE(ShowsColour(image, CCPoint(40 + 175.5f, layersY), kChosenYellow));
    CCMyControlSlider* alpha = layers->getAlphaSlider();
    const float alphaLeft = 40 + 480 - alpha->getContentSize().width / 2;
    EXPECT_TRUE(ShowsColour(image, CCPoint(alphaLeft + 0.25f * 60, layersY), kThumbMagenta));
    EXPECT_FALSE(ShowsColour(image, CCPoint(alphaLeft + 0.75f * 60, layersY), kThumbMagenta));
}

// At their maximum the transform and layer position bars' sliders draw their fill up to the thumb at the
// stretched track's end (60 points for the 40-point picture) and nothing beyond: the bar shows past it.
TEST_F(PanelsWindowTest, AStretchedSlidersFillEndsWithItsTrack) {
    TransformBar* transform = TransformBar::create();
    transform->SetView(&canvas);
    transform->setContentSize(CCSize(820, 44));
    transform->setPosition(CCPoint(40, 180));
    window.scene()->addChild(transform);
    transform->getAngleSlider()->setValue(360);
    LayerPosBar* layers = LayerPosBar::create();
    layers->SetView(&canvas);
    layers->setContentSize(CCSize(820, 44));
    layers->setPosition(CCPoint(40, 120));
    window.scene()->addChild(layers);
    layers->getAlphaSlider()->setValue(1);
    const QImage image = window.draw();
    EXPECT_TRUE(SceneWindow::save(image, EDITOR_WINDOW_PICTURES, "stretched_sliders_at_maximum.png"));

    // The transform slider from x = 300 of its bar, the alpha slider centred at 480 of its bar.
    const struct {
        const char* bar;
        float left, y;
    } cases[] = {
        {"transform", 40 + 300, 180 + 23.5f},
        {"layer position", 40 + 480 - layers->getAlphaSlider()->getContentSize().width / 2, 120 + 23.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar);
        const auto [left, right] = TrackExtent(image, c.y, c.left - 10, c.left + 120, kTrackGreen);
        EXPECT_NEAR(left, c.left, 2);
        EXPECT_NEAR(right, c.left + 60 + 3, 2) << "the thumb's right edge ends what is drawn";
        EXPECT_TRUE(ShowsColour(image, CCPoint(c.left + 30.5f, c.y), kTrackGreen));
        EXPECT_TRUE(ShowsColour(image, CCPoint(c.left + 60.5f, c.y), kThumbMagenta));
        EXPECT_TRUE(ShowsColour(image, CCPoint(c.left + 75.5f, c.y), kBarBlue)) << "no fill past the track";
    }
}

} // namespace
