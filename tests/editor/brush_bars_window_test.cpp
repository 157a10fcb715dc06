// The brush and eraser bars drawn in a real window and read back where their layout puts each part:
// pictures of one distinctive colour each under the names the bars load, so that a background alone
// cannot pass (the current favourite's grey tint, the other favourites in their own colours, the replace
// button, each slider's thumb at the value restored for the brush), and once with the program's own
// pictures. The pictures are kept in the build folder (EDITOR_WINDOW_PICTURES) for a person to look at.
#include "editor/panels/BrushesBar.h"
#include "editor/panels/EraserBar.h"

#include "editor/kit/BrushConfig.h"
#include "platform/base/resource_directory.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCSprite.h"
#include "support/bridge_recorder.h"
#include "support/brush_delegate_recorder.h"
#include "support/resource_override.h"
#include "support/scene_window.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

using test_support::SameColour;
using test_support::SceneWindow;

const QColor kBlack(0, 0, 0);
const QColor kBackground(0, 0, 90);
const QColor kSeparator(255, 255, 255);
const QColor kRed(255, 0, 0), kChosenRed(166, 0, 0);
const QColor kGreen(0, 255, 0), kChosenGreen(0, 166, 0);
const QColor kBlue(0, 0, 255);
const QColor kReplaceOrange(255, 128, 0);
const QColor kTrackCyan(0, 200, 200);
const QColor kThumbMagenta(255, 0, 255);

cv::Scalar Rgba(const QColor& c) { return cv::Scalar(c.red(), c.green(), c.blue(), 255); }

constexpr float kBarHeight = 50;
constexpr float kBarY = 40; // the bars' bottom edge in the window

// A window 1000 x 120 points big, the documents folder in a temporary folder, a recording delegate.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.ready()) << "the window got no GL context";
        bridge.documents = documents.Path();
    }
    void TearDown() override { BrushConfig::purgeSharedBrushConfig(); }

    QImage Draw(const std::string& name) {
        const QImage image = window.draw();
        EXPECT_TRUE(SceneWindow::save(image, EDITOR_WINDOW_PICTURES, name)) << name;
        return image;
    }
    // Whether the window shows `expected` at `at` (within `tolerance` on each channel).
    static ::testing::AssertionResult Shows(const QImage& image, const CCPoint& at, const QColor& expected,
                                            int tolerance = 8) {
        const QColor found = SceneWindow::colourAt(image, at);
        if (SameColour(found, expected, tolerance)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "at (" << at.x << ", " << at.y << ") " << found.name().toStdString() << " instead of "
               << expected.name().toStdString();
    }
    // The window point of a bar's point (pixel centres: + 0.5).
    static CCPoint On(CCNode* bar, float x, float y) {
        return bar->convertToWorldSpace(CCPoint(x + 0.5f, y + 0.5f));
    }
    // Where a slider's thumb stands, in the window.
    static CCPoint Thumb(CCControlSlider* slider) {
        return slider->convertToWorldSpace(slider->getThumbSprite()->getPosition()) + CCPoint(0.5f, 0.5f);
    }
    // The thumb at the value's share of the track, and the track itself half a track away from it.
    void ExpectSliderAt(const QImage& image, CCControlSlider* slider, float value) {
        ASSERT_NE(slider, nullptr);
        EXPECT_FLOAT_EQ(slider->getValue(), value);
        const CCPoint thumb = Thumb(slider);
        EXPECT_TRUE(Shows(image, thumb, kThumbMagenta)) << "value " << value;
        const float track = slider->getBackgroundSprite()->getContentSize().width;
        const float share =
            (value - slider->getMinimumValue()) / (slider->getMaximumValue() - slider->getMinimumValue());
        const CCPoint left = slider->convertToWorldSpace(slider->getBackgroundSprite()->boundingBox().origin);
        EXPECT_NEAR(thumb.x - 0.5f, left.x + share * track, 0.51f) << "value " << value;
        const float away = share < 0.5f ? track / 2 : -track / 2;
        EXPECT_TRUE(Shows(image, thumb + CCPoint(away, 0), kTrackCyan)) << "value " << value;
    }
    // Whether some pixel of the label's box is (nearly) black: its text was drawn.
    static bool HasText(const QImage& image, CCLabelTTF* label) {
        const CCRect box = label->boundingBox();
        for (float x = box.getMinX(); x < box.getMaxX(); x += 1)
            for (float y = box.getMinY(); y < box.getMaxY(); y += 1)
                if (SameColour(SceneWindow::colourAt(image, label->getParent()->convertToWorldSpace(
                                                                CCPoint(x + 0.5f, y + 0.5f))),
                               kBlack, 40))
                    return true;
        return false;
    }

    SceneWindow window{1000, 120};
    test_support::TempDir documents{"brush_bars_window"};
    test_support::BridgeRecorder bridge;
    std::vector<std::string> log;
    test_support::BrushDelegateRecorder recorder{&log};
};

// Pictures of one colour each under the names the bars load.
class BrushBarsWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        resources.addPicture("property_bg.png", 10, 20, Rgba(kBackground));
        resources.addPicture("property_separator.png", 2, 30, Rgba(kSeparator));
        resources.addPicture("tool_brush.png", 20, 20, Rgba(kBlue));
        resources.addPicture("tool_eraser.png", 20, 20, Rgba(kGreen));
        resources.addPicture("property_brush_replace.png", 30, 30, Rgba(kReplaceOrange));
        resources.addPicture("property_sliderTrack.png", 90, 6, Rgba(kTrackCyan));
        resources.addPicture("property_sliderThumb.png", 12, 20, Rgba(kThumbMagenta));
        resources.addPicture("red_prev.png", 60, 60, Rgba(kRed));
        resources.addPicture("green_prev.png", 60, 60, Rgba(kGreen));
        resources.addPicture("blue_prev.png", 60, 60, Rgba(kBlue));
        recorder.own["red"] = {"red", 1.5f, 0.5f, 0.25f, 1.0f};
        recorder.own["green"] = {"green", -2.0f, 2.0f, 1.0f, 0.0f};
    }

    test_support::TemporaryResources resources;
};

TEST_F(BrushBarsWindowTest, TheBrushBarShowsItsFavouritesTheCurrentGreyAndTheSlidersAtItsValues) {
    std::ofstream(documents.File("favouritebrushconfig.txt")) << "red\ngreen\nblue\n";
    BrushesBar* bar = BrushesBar::create();
    bar->setBrushDelegate(&recorder);
    bar->setContentSize(CCSize(1000, kBarHeight));
    bar->setPosition(CCPoint(0, kBarY));
    window.scene()->addChild(bar);
    bar->setCurrentBrush();
    const QImage image = Draw("brush_bar.png");

    const float y = kBarHeight / 2 + 1;
    EXPECT_TRUE(Shows(image, On(bar, 30, y), kBlue)) << "the tool's icon";
    EXPECT_TRUE(Shows(image, On(bar, 100, y), kChosenRed)) << "the current favourite, grey";
    EXPECT_TRUE(Shows(image, On(bar, 100 + 14, y + 14), kChosenRed)) << "30 points square";
    EXPECT_TRUE(Shows(image, On(bar, 100 + 17, y), kBackground));
    EXPECT_TRUE(Shows(image, On(bar, 140, y), kGreen));
    EXPECT_TRUE(Shows(image, On(bar, 180, y), kBlue));
    EXPECT_TRUE(Shows(image, On(bar, 220, y), kReplaceOrange));
    EXPECT_TRUE(Shows(image, On(bar, 260, y), kSeparator));
    EXPECT_TRUE(Shows(image, On(bar, 260, y - 21), kSeparator)) << "h - 5 high";
    EXPECT_TRUE(Shows(image, On(bar, 300, 2), kBackground));
    ExpectSliderAt(image, bar->sliders().slider(kBrushPropertyRadius), 1.5f);
    ExpectSliderAt(image, bar->sliders().slider(kBrushPropertyOpaque), 0.5f);
    ExpectSliderAt(image, bar->sliders().slider(kBrushPropertyPressure), 0.25f);
    ExpectSliderAt(image, bar->sliders().slider(kBrushPropertyHardness), 1.0f);
    for (int id :
         {kBrushPropertyRadius, kBrushPropertyOpaque, kBrushPropertyPressure, kBrushPropertyHardness})
        EXPECT_TRUE(HasText(image, bar->sliders().label(id))) << id;

    // The second favourite chosen by touch: it turns grey, the first gets its colour back, the sliders
    // move to the second brush's values.
    window.touches().tap(bar->convertToWorldSpace(CCPoint(140, y)));
    ASSERT_EQ(bar->getCurrentBrush(), 1);
    const QImage chosen = Draw("brush_bar_second.png");
    EXPECT_TRUE(Shows(chosen, On(bar, 100, y), kRed));
    EXPECT_TRUE(Shows(chosen, On(bar, 140, y), kChosenGreen));
    ExpectSliderAt(chosen, bar->sliders().slider(kBrushPropertyRadius), -2.0f);
    ExpectSliderAt(chosen, bar->sliders().slider(kBrushPropertyOpaque), 2.0f);
}

TEST_F(BrushBarsWindowTest, TheEraserBarShowsItsErasersTheCurrentGreyAndTheSlidersAtItsValues) {
    resources.addFile("eraser.txt", "green red\n");
    EraserBar* bar = EraserBar::create();
    bar->setBrushDelegate(&recorder);
    bar->setContentSize(CCSize(1000, kBarHeight));
    bar->setPosition(CCPoint(0, kBarY));
    window.scene()->addChild(bar);
    bar->setCurrentEraser();
    const QImage image = Draw("eraser_bar.png");

    const float y = kBarHeight / 2 + 1;
    EXPECT_TRUE(Shows(image, On(bar, 30, y), kGreen)) << "the tool's icon";
    EXPECT_TRUE(Shows(image, On(bar, 100, y), kChosenGreen));
    EXPECT_TRUE(Shows(image, On(bar, 140, y), kRed));
    EXPECT_TRUE(Shows(image, On(bar, 180, y), kSeparator));
    ExpectSliderAt(image, bar->sliders().slider(kBrushPropertyRadius), -2.0f);
    ExpectSliderAt(image, bar->sliders().slider(kBrushPropertyOpaque), 2.0f);
    ExpectSliderAt(image, bar->sliders().slider(kBrushPropertyPressure), 1.0f);
    ExpectSliderAt(image, bar->sliders().slider(kBrushPropertyHardness), 0.0f);

    window.touches().tap(bar->convertToWorldSpace(CCPoint(140, y)));
    ASSERT_EQ(bar->getCurrentEraser(), 1);
    const QImage chosen = Draw("eraser_bar_second.png");
    EXPECT_TRUE(Shows(chosen, On(bar, 100, y), kGreen));
    EXPECT_TRUE(Shows(chosen, On(bar, 140, y), kChosenRed));
    ExpectSliderAt(chosen, bar->sliders().slider(kBrushPropertyRadius), 1.5f);
    ExpectSliderAt(chosen, bar->sliders().slider(kBrushPropertyHardness), 1.0f);
}

// The program's own pictures, from its resource folder: every picture the bars name for the shipped
// favourites and eraser list loads, and the bars draw them where their layout says (the current
// favourite's picture tinted grey, a slider's thumb at its value).
TEST_F(WindowTest, TheProgramsOwnPicturesDrawTheBars) {
    const auto picture = [](const std::string& name) {
        return QImage(QString::fromStdString(platform::findResourceFile(name)));
    };
    const auto centre = [&picture](const std::string& name) {
        const QImage image = picture(name);
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    std::ofstream(documents.File("favouritebrushconfig.txt"))
        << std::ifstream(platform::findResourceFile("favouritebrushconfig.txt")).rdbuf();
    BrushesBar* brushes = BrushesBar::create();
    brushes->setContentSize(CCSize(1000, kBarHeight));
    brushes->setPosition(CCPoint(0, 65));
    window.scene()->addChild(brushes);
    EraserBar* erasers = EraserBar::create();
    erasers->setContentSize(CCSize(1000, kBarHeight));
    erasers->setPosition(CCPoint(0, 5));
    window.scene()->addChild(erasers);
    ASSERT_EQ(brushes->getBrushButtons().size(), 8u) << "the shipped favourites";
    ASSERT_FALSE(erasers->getEraserNames().empty()) << "the shipped eraser list";
    std::vector<std::string> names = {"tool_brush.png", "tool_eraser.png", "property_brush_replace.png",
                                      "property_sliderTrack.png", "property_sliderThumb.png"};
    for (const std::string& name : brushes->getBrushNames()) names.push_back(name + "_prev.png");
    for (const std::string& name : erasers->getEraserNames()) names.push_back(name + "_prev.png");
    for (const std::string& name : names) EXPECT_FALSE(picture(name).isNull()) << name;

    brushes->sliders().slider(kBrushPropertyRadius)->setValue(1.5f);
    const QImage image = Draw("brush_and_eraser_bars_own_pictures.png");
    const float y = kBarHeight / 2 + 1;
    // Each picture drawn whole, 30 points big: its centre pixel at the button's centre (give or take the
    // blend of its neighbours as it is scaled down; the grey tint takes a third off).
    constexpr int kScaled = 40;
    const QColor first = centre(brushes->getBrushNames()[0] + "_prev.png");
    EXPECT_TRUE(Shows(image, On(brushes, 100, y),
                      QColor(first.red() * 166 / 255, first.green() * 166 / 255, first.blue() * 166 / 255),
                      kScaled));
    EXPECT_TRUE(
        Shows(image, On(brushes, 140, y), centre(brushes->getBrushNames()[1] + "_prev.png"), kScaled));
    EXPECT_TRUE(
        Shows(image, On(erasers, 140, y), centre(erasers->getEraserNames()[1] + "_prev.png"), kScaled));
    EXPECT_TRUE(Shows(image, Thumb(brushes->sliders().slider(kBrushPropertyRadius)),
                      centre("property_sliderThumb.png")));
}

} // namespace
