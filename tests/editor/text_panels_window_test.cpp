// The text bar, the text path panel and the text advanced features panel drawn in one real window and
// read back where their layouts put each part, with pictures of one distinctive colour each under the
// names they load: the highlighted alignment, the tinted colour buttons, the relief button shown, the
// sliders' thumbs at their values, the preset pictures in their columns, the mode shown by its group. The
// pictures are kept in the build folder (EDITOR_WINDOW_PICTURES) for a person to look at.
#include "editor/panels/PointBezierPathPanel.h"
#include "editor/panels/TextAdvancedFeaturesPanel.h"
#include "editor/panels/TextBar.h"
#include "platform/scene/CCBool.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCSprite.h"
#include "support/canvas_services_fake.h"
#include "support/resource_override.h"
#include "support/scene_window.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

using test_support::SameColour;
using test_support::SceneWindow;

constexpr int kWindowWidth = 1100, kWindowHeight = 420;
constexpr float kBarHeight = 50;

const QColor kBlack(0, 0, 0);
const QColor kBarBlue(0, 0, 255);
const QColor kBoxWhite(255, 255, 255);
const QColor kAlignGrey(128, 128, 128);
const QColor kAlignLitYellow(255, 255, 0);
const QColor kReliefMagenta(255, 0, 255);
const QColor kReliefCyan(0, 255, 255);
const QColor kTrackGreen(0, 200, 0);
const QColor kThumbOrange(255, 128, 0);
const QColor kBackdropGrey(60, 60, 60);
const QColor kSwitchOnGreen(0, 140, 60);
const QColor kSwitchOffRed(160, 0, 0);

cv::Scalar Rgba(const QColor& c) { return cv::Scalar(c.red(), c.green(), c.blue(), 255); }
QColor PresetColour(int tag) { return QColor(10 * tag, 100, 250 - 10 * tag); }

CCDictionary* Ints(std::initializer_list<std::pair<const char*, int>> values) {
    CCDictionary* dictionary = CCDictionary::create();
    for (const auto& [key, value] : values) dictionary->setObject(CCInteger::create(value), key);
    return dictionary;
}

// The bar along the top of the window, the path panel at the lower left and the advanced panel at the right,
// each over `view`.
std::tuple<TextBar*, PointBezierPathPanel*, TextAdvancedFeaturesPanel*>
PlaceTextPanels(SceneWindow& window, test_support::CanvasServicesFake& view) {
    TextBar* bar = TextBar::create();
    bar->SetView(&view);
    bar->setContentSize(CCSize(kWindowWidth, kBarHeight));
    bar->setPosition(CCPoint(0, kWindowHeight - kBarHeight));
    window.scene()->addChild(bar);
    PointBezierPathPanel* path = PointBezierPathPanel::create();
    path->SetView(&view);
    path->setContentSize(CCSize(470, 330));
    path->setPosition(CCPoint(10, 10));
    window.scene()->addChild(path);
    TextAdvancedFeaturesPanel* advanced = TextAdvancedFeaturesPanel::create();
    advanced->SetView(&view);
    advanced->setContentSize(CCSize(260, 190));
    advanced->setPosition(CCPoint(600, 60));
    window.scene()->addChild(advanced);
    return {bar, path, advanced};
}

class TextPanelsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(window.ready()) << "the window got no GL context";
        resources.addPicture("property_bg.png", 10, 20, Rgba(kBarBlue));
        resources.addPicture("text_editbox.png", 20, 20, Rgba(kBoxWhite));
        for (const char* name : {"text_left", "text_center", "text_right"}) {
            resources.addPicture(std::string(name) + ".png", 28, 28, Rgba(kAlignGrey));
            resources.addPicture(std::string(name) + "1.png", 28, 28, Rgba(kAlignLitYellow));
        }
        // The colour buttons are white pictures that their colour tints.
        resources.addPicture("text_fontColor.png", 24, 24, Rgba(kBoxWhite));
        resources.addPicture("text_edgeColor.png", 24, 24, Rgba(kBoxWhite));
        resources.addPicture("text_relief1.png", 36, 22, Rgba(kReliefMagenta));
        resources.addPicture("text_relief2.png", 36, 22, Rgba(kReliefCyan));
        resources.addPicture("property_sliderTrack.png", 150, 6, Rgba(kTrackGreen));
        resources.addPicture("property_sliderThumb.png", 12, 20, Rgba(kThumbOrange));
        resources.addPicture("text_bPathBG.png", 20, 20, Rgba(kBackdropGrey));
        for (int tag = 1; tag <= 14; ++tag)
            resources.addPicture("text_bPathType" + std::to_string(tag) + ".png", 74, 60,
                                 Rgba(PresetColour(tag)));
        resources.addPicture("text_combox.png", 18, 18, Rgba(kAlignGrey));
        resources.addPicture("text_combox1.png", 18, 18, Rgba(kAlignLitYellow));
        resources.addPicture("text_switch_mask.png", 50, 22, Rgba(kBoxWhite));
        resources.addPicture("text_switch_left.png", 80, 22, Rgba(kSwitchOnGreen));
        resources.addPicture("text_switch_right.png", 80, 22, Rgba(kSwitchOffRed));
        resources.addPicture("text_switch_thumb.png", 22, 22, Rgba(kBoxWhite));
    }

    QImage Draw(const std::string& name) {
        const QImage image = window.draw();
        EXPECT_TRUE(SceneWindow::save(image, EDITOR_WINDOW_PICTURES, name)) << name;
        return image;
    }
    static ::testing::AssertionResult Shows(const QImage& image, const CCPoint& at, const QColor& expected) {
        const QColor found = SceneWindow::colourAt(image, CCPoint(at.x + 0.5f, at.y + 0.5f));
        if (SameColour(found, expected)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "at (" << at.x << ", " << at.y << ") " << found.name().toStdString() << " instead of "
               << expected.name().toStdString();
    }
    // The window point of a child's centre, and of a slider's thumb at its value.
    static CCPoint CentreOf(CCNode* parent, int tag) {
        CCNode* node = parent->getChildByTag(tag);
        EXPECT_NE(node, nullptr) << tag;
        if (!node) return CCPointZero;
        const CCSize size = node->getContentSize();
        return node->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
    }
    static CCPoint ThumbOf(CCNode* parent, int tag) {
        auto* slider = dynamic_cast<CCControlSlider*>(parent->getChildByTag(tag));
        EXPECT_NE(slider, nullptr) << tag;
        if (!slider) return CCPointZero;
        const float track = slider->getBackgroundSprite()->getContentSize().width;
        const float x = (slider->getValue() - slider->getMinimumValue()) /
                        (slider->getMaximumValue() - slider->getMinimumValue()) * track;
        return slider->convertToWorldSpace(CCPoint(x, slider->getContentSize().height / 2));
    }

    SceneWindow window{kWindowWidth, kWindowHeight};
    test_support::TemporaryResources resources;
    test_support::CanvasServicesFake view;
};

TEST_F(TextPanelsWindowTest, TheBarAndBothPanelsShowTheirPartsWhereTheirLayoutsPutThem) {
    const auto [bar, path, advanced] = PlaceTextPanels(window, view);

    const float itemY = kWindowHeight - kBarHeight + kBarHeight / 2 + 1;
    const QImage image = Draw("text_panels.png");
    // The bar: its strip, the edit box from x = 71, left alignment lit, the plain relief button shown, the
    // spacing thumb at 1 on its track.
    EXPECT_TRUE(Shows(image, CCPoint(40, kWindowHeight - 5), kBarBlue));
    EXPECT_TRUE(Shows(image, CCPoint(75, itemY), kBoxWhite));
    EXPECT_TRUE(Shows(image, CCPoint(295, itemY), kBoxWhite));
    EXPECT_TRUE(Shows(image, CCPoint(60 + 366, itemY), kAlignLitYellow));
    EXPECT_TRUE(Shows(image, CCPoint(60 + 399, itemY), kAlignGrey));
    EXPECT_TRUE(Shows(image, CCPoint(60 + 432, itemY), kAlignGrey));
    EXPECT_TRUE(Shows(image, CCPoint(60 + 750 + 18, itemY), kReliefMagenta));
    EXPECT_TRUE(Shows(image, ThumbOf(bar, TextBar::kTagSpacingSlider), kThumbOrange));
    const CCPoint trackEnd = ThumbOf(bar, TextBar::kTagSpacingSlider);
    EXPECT_TRUE(Shows(image, CCPoint(trackEnd.x + 20, trackEnd.y), kTrackGreen));
    // The path panel: presets in three columns from the top of its content, over the backdrop.
    for (int tag : {1, 3, 13, 14}) EXPECT_TRUE(Shows(image, CentreOf(path, tag), PresetColour(tag))) << tag;
    EXPECT_TRUE(Shows(image, CCPoint(10 + 190, 10 + 34), kBackdropGrey)) << "the last row holds two";
    EXPECT_TRUE(Shows(image, ThumbOf(path, PointBezierPathPanel::kTagFirstSlider), kThumbOrange));
    // The advanced panel: the one-line mode lit, both switches off.
    EXPECT_TRUE(Shows(image, CentreOf(advanced, TextAdvancedFeaturesPanel::kTagOneLine), kAlignLitYellow));
    EXPECT_TRUE(Shows(image, CentreOf(advanced, TextAdvancedFeaturesPanel::kTagWrapped), kAlignGrey));
    const CCPoint edgeSwitch = CentreOf(advanced, TextAdvancedFeaturesPanel::kTagEdgeSwitch);
    EXPECT_TRUE(Shows(image, CCPoint(edgeSwitch.x + 16, edgeSwitch.y), kSwitchOffRed));
    EXPECT_TRUE(Shows(image, ThumbOf(advanced, TextAdvancedFeaturesPanel::kTagScaleSlider), kThumbOrange));

    // The canvas view posts a layer's values: right aligned, relief, spacing 2; red and green colours;
    // the path's first point at 550 on the screen; the wrapped mode with its edge on.
    CCDictionary* general = Ints({{"aglinment", 2},
                                  {"fontRed", 255},
                                  {"fontGreen", 0},
                                  {"fontBlue", 0},
                                  {"edgeRed", 0},
                                  {"edgeGreen", 255},
                                  {"edgeBlue", 0},
                                  {"textStyleIndex", 11}});
    general->setObject(CCFloat::create(2.0f), "spacing");
    bar->setDrawingFormat(general);
    CCDictionary* points = CCDictionary::create();
    for (int i = 0; i < 4; ++i) {
        points->setObject(CCFloat::create(550.0f + 100 * i), "pointBezierPath_" + std::to_string(i) + "_x");
        points->setObject(CCFloat::create(300.0f), "pointBezierPath_" + std::to_string(i) + "_y");
    }
    path->setPathType(points);
    CCDictionary* wrapped = Ints({{"textMode", 1}, {"lineWidth", 640}});
    wrapped->setObject(CCFloat::create(2.0f), "edgeScale");
    wrapped->setObject(CCFloat::create(1.0f), "edgeLineWidth");
    wrapped->setObject(CCFloat::create(1.5f), "lineSpacing");
    wrapped->setObject(CCBool::create(true), "edgeEnabled");
    wrapped->setObject(CCBool::create(false), "edgeFilled");
    advanced->setAdvancedDrawingFormat(wrapped);

    const QImage shown = Draw("text_panels_posted.png");
    EXPECT_TRUE(Shows(shown, CCPoint(60 + 432, itemY), kAlignLitYellow));
    EXPECT_TRUE(Shows(shown, CCPoint(60 + 366, itemY), kAlignGrey));
    EXPECT_TRUE(Shows(shown, CentreOf(bar, TextBar::kTagFontColor), QColor(255, 0, 0)));
    EXPECT_TRUE(Shows(shown, CentreOf(bar, TextBar::kTagEdgeColor), QColor(0, 255, 0)));
    EXPECT_TRUE(Shows(shown, CCPoint(60 + 750 + 18, itemY), kReliefCyan));
    EXPECT_TRUE(Shows(shown, ThumbOf(bar, TextBar::kTagSpacingSlider), kThumbOrange));
    EXPECT_TRUE(Shows(shown, trackEnd, kTrackGreen)) << "the thumb left 1 for 2";
    EXPECT_TRUE(Shows(shown, ThumbOf(path, PointBezierPathPanel::kTagFirstSlider), kThumbOrange));
    EXPECT_TRUE(Shows(shown, ThumbOf(path, PointBezierPathPanel::kTagFirstSlider + 6), kThumbOrange));
    EXPECT_TRUE(Shows(shown, CentreOf(advanced, TextAdvancedFeaturesPanel::kTagWrapped), kAlignLitYellow));
    EXPECT_TRUE(Shows(shown, CentreOf(advanced, TextAdvancedFeaturesPanel::kTagOneLine), kAlignGrey));
    EXPECT_TRUE(
        Shows(shown, ThumbOf(advanced, TextAdvancedFeaturesPanel::kTagWrapWidthSlider), kThumbOrange));
    const QColor underSwitch =
        SceneWindow::colourAt(shown, CCPoint(edgeSwitch.x + 16.5f, edgeSwitch.y + 0.5f));
    EXPECT_FALSE(SameColour(underSwitch, kSwitchOnGreen)) << "the outline group is hidden";
    EXPECT_FALSE(SameColour(underSwitch, kSwitchOffRed));
    EXPECT_TRUE(view.calls.empty() || view.calls.back().rfind("setLayerTextDrawingFormat", 0) != 0)
        << "showing writes nothing";
}

} // namespace

namespace {

// The same three with the program's own pictures, for a person to look at: the lit alignment shows its
// own picture where the others show theirs, and the panels' backdrops stand behind their parts.
TEST(TextPanelsOwnPicturesWindowTest, TheBarAndBothPanelsDrawWithTheProgramsPictures) {
    SceneWindow window{kWindowWidth, kWindowHeight};
    ASSERT_TRUE(window.ready()) << "the window got no GL context";
    test_support::CanvasServicesFake view;
    const auto [bar, path, advanced] = PlaceTextPanels(window, view);

    const QImage image = window.draw();
    EXPECT_TRUE(SceneWindow::save(image, EDITOR_WINDOW_PICTURES, "text_panels_own_pictures.png"));
    // A corner of each alignment button: the lit one's picture has a background, the others' none.
    const float itemY = kWindowHeight - kBarHeight + kBarHeight / 2 + 1;
    const QColor lit = SceneWindow::colourAt(image, CCPoint(60 + 366 - 11.5f, itemY + 11.5f));
    const QColor plain = SceneWindow::colourAt(image, CCPoint(60 + 399 - 11.5f, itemY + 11.5f));
    EXPECT_FALSE(SameColour(lit, plain)) << lit.name().toStdString();
    EXPECT_TRUE(SameColour(plain, SceneWindow::colourAt(image, CCPoint(60 + 432 - 11.5f, itemY + 11.5f))));
    // Preset 1's picture is white inside its frame; the backdrop shows where the last row has no third.
    const CCPoint first = path->getChildByTag(1)->getPosition();
    EXPECT_TRUE(SameColour(SceneWindow::colourAt(image, CCPoint(10 + first.x - 30.5f, 10 + first.y - 10.5f)),
                           QColor(255, 255, 255)));
    EXPECT_FALSE(
        SameColour(SceneWindow::colourAt(image, CCPoint(10 + 190.5f, 10 + 34.5f)), QColor(255, 255, 255)));
}

} // namespace
