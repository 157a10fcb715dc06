// The text bar over the recording canvas services: each control writes exactly its one field of the whole
// record it read; the spacing slider previews while it moves and records one change on release; the
// layer's values posted by the canvas view are shown without writing, and the bar writes again 15 ticks
// (0.5 s) after the first post; the edit box sends every whole text, refuses a text that is not UTF-8 and
// tells the canvas view when it loses the keyboard; the colour and font panels are reached through the
// platform panels' double.
#include "text_panels_support.h"

#include "editor/kit/ColorPanelMac.h"
#include "editor/kit/FontPanelMac.h"
#include "editor/panels/TextBar.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCString.h"
#include "support/edit_box_double.h"
#include "support/platform_panels_double.h"

#include <algorithm>
#include <limits>

using namespace cocos2d;
using namespace cocos2d::extension;
using test_support::SceneClock;

namespace text_panels_test {
namespace {

constexpr float kBarHeight = 50;

// A centre-aligned layer's general values as the canvas view posts them.
CCDictionary* GeneralValues(int alignment, float spacing, int style) {
    CCDictionary* values = CCDictionary::create();
    values->setObject(CCInteger::create(alignment), "aglinment");
    for (const char* key : {"fontRed", "fontGreen", "fontBlue", "edgeRed", "edgeGreen", "edgeBlue"})
        values->setObject(CCInteger::create(10), key);
    values->setObject(CCFloat::create(spacing), "spacing");
    values->setObject(CCInteger::create(style), "textStyleIndex");
    return values;
}

CCDictionary* Colour(int r, int g, int b, int a) {
    CCDictionary* values = CCDictionary::create();
    values->setObject(CCInteger::create(r), "red");
    values->setObject(CCInteger::create(g), "green");
    values->setObject(CCInteger::create(b), "blue");
    values->setObject(CCInteger::create(a), "alpha");
    return values;
}

class TextBarTest : public TextPanelsFixture {
protected:
    void SetUp() override {
        bar = TextBar::create();
        bar->retain();
        bar->SetView(&view);
        bar->setContentSize(CCSize(kWidth, kBarHeight));
        scene()->addChild(bar);
        // As the root layer registers the bar.
        CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
        centre->addObserver(bar, callfuncO_selector(TextBar::setFontColor),
                            "notificationTextFontColorChanged", nullptr);
        centre->addObserver(bar, callfuncO_selector(TextBar::setEdgeColor),
                            "notificationTextEdgeColorChanged", nullptr);
    }
    void TearDown() override {
        CCNotificationCenter::sharedNotificationCenter()->removeAllObservers(bar);
        bar->removeFromParent();
        bar->release();
        TextPanelsFixture::TearDown();
    }
    CCControlButton* Button(int tag) const { return dynamic_cast<CCControlButton*>(bar->getChildByTag(tag)); }
    CCControlSlider* Spacing() const {
        return dynamic_cast<CCControlSlider*>(bar->getChildByTag(TextBar::kTagSpacingSlider));
    }
    std::vector<int> Highlighted() const {
        std::vector<int> lit;
        for (int tag : {TextBar::kTagAlignLeft, TextBar::kTagAlignCenter, TextBar::kTagAlignRight})
            if (Button(tag)->isHighlighted()) lit.push_back(tag);
        return lit;
    }
    // Drags the spacing slider's thumb from its value to `to` in a few moves.
    void DragSpacing(float to) {
        touches().drag(OnSlider(Spacing(), Spacing()->getValue()), OnSlider(Spacing(), to), 4);
    }

    test_support::PlatformPanelsDouble panels;
    TextBar* bar = nullptr;
};

TEST_F(TextBarTest, EachControlWritesExactlyItsOneFieldOfTheWholeRecord) {
    // A record unlike a new layer's in every field the bar writes.
    view.textFormat.Align = 2;
    view.textFormat.TextStyleIndex = 0;
    view.textFormat.Spacing = 0.25f;
    view.textFormat.FontColor = 0x01020304;
    view.textFormat.EdgeColor = 0x05060708;
    view.textFormat.BPx2 = 123.5f; // a field no control touches, to see it written back as read
    const struct {
        const char* control;
        std::function<void()> act;
        const char* change;
    } cases[] = {
        {"left", [&] { Tap(Button(TextBar::kTagAlignLeft)); }, "Align=0"},
        {"centre", [&] { Tap(Button(TextBar::kTagAlignCenter)); }, "Align=1"},
        {"right", [&] { Tap(Button(TextBar::kTagAlignRight)); }, "Align=2"},
        {"relief on", [&] { Tap(Button(TextBar::kTagReliefOff)); }, "TextStyleIndex=11"},
        {"relief off", [&] { Tap(Button(TextBar::kTagReliefOn)); }, "TextStyleIndex=0"},
        {"font colour",
         [&] {
             Tap(Button(TextBar::kTagFontColor));
             panels.pickColor(1.0f, 128.5f / 255, 0.0f, 1.0f);
         },
         "FontColor=4278223103"}, // 0xFF0080FF: bytes 255, 128, 0, 255 from low to high
        {"edge colour",
         [&] {
             Tap(Button(TextBar::kTagEdgeColor));
             panels.pickColor(0.0f, 0.0f, 1.0f, 0.5f);
         },
         "EdgeColor=2147418112"}, // 0x7FFF0000
        {"spacing", [&] { DragSpacing(1.5f); }, "Spacing=1.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        const DRAWING_TEXT_FORMAT before = view.textFormat;
        view.writtenFormats.clear();
        view.calls.clear();
        c.act();
        ASSERT_FALSE(view.writtenFormats.empty());
        EXPECT_EQ(Changes(before, view.writtenFormats.back()), std::vector<std::string>{c.change});
        // Every write is of the record read just before it, with -1 for the active layer.
        for (size_t i = 0; i < view.calls.size(); ++i)
            if (view.calls[i].rfind("setLayerTextDrawingFormat", 0) == 0) {
                ASSERT_GT(i, 0u);
                EXPECT_EQ(view.calls[i - 1], "getLayerTextDrawingFormat -1");
            }
        EXPECT_EQ(Writes().back(), "setLayerTextDrawingFormat true") << "a change recorded once done";
    }
}

TEST_F(TextBarTest, ASpacingDragPreviewsEachStepAndRecordsOneChangeOnRelease) {
    DragSpacing(1.5f);
    const std::vector<std::string> writes = Writes();
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "setLayerTextDrawingFormat true"), 1);
    EXPECT_EQ(writes.back(), "setLayerTextDrawingFormat true");
    EXPECT_FLOAT_EQ(view.textFormat.Spacing, 1.5f);
    EXPECT_EQ(LabelText(bar, TextBar::kTagSpacingLabel), "Spacing:1.50");
    EXPECT_EQ(LabelText(bar, TextBar::kTagSpacingLabel).size(), std::string("Spacing:1.50").size());
}

TEST_F(TextBarTest, TheLayoutStartsLeftAlignedPlainAtSpacingOne) {
    EXPECT_EQ(Highlighted(), std::vector<int>{TextBar::kTagAlignLeft});
    for (int tag : {TextBar::kTagAlignLeft, TextBar::kTagAlignCenter, TextBar::kTagAlignRight,
                    TextBar::kTagReliefOff, TextBar::kTagReliefOn})
        EXPECT_TRUE(Button(tag)->isSelected()) << tag << ": keeps its size while highlighted";
    EXPECT_TRUE(Button(TextBar::kTagReliefOff)->isVisible());
    EXPECT_FALSE(Button(TextBar::kTagReliefOn)->isVisible());
    EXPECT_EQ(LabelText(bar, TextBar::kTagSpacingLabel), "Spacing:1.0");
    EXPECT_EQ(Spacing()->getValue(), 1.0f);
    const float y = kBarHeight / 2 + 1;
    const struct {
        int tag;
        float x;
    } items[] = {{TextBar::kTagEditBox, 71},       {TextBar::kTagAlignLeft, 426},
                 {TextBar::kTagAlignCenter, 459},  {TextBar::kTagAlignRight, 492},
                 {TextBar::kTagFontColor, 550},    {TextBar::kTagEdgeColor, 590},
                 {TextBar::kTagReliefOff, 810},    {TextBar::kTagReliefOn, 810},
                 {TextBar::kTagSpacingLabel, 850}, {TextBar::kTagSpacingSlider, 970}};
    for (const auto& item : items) {
        CCNode* node = bar->getChildByTag(item.tag);
        ASSERT_NE(node, nullptr) << item.tag;
        EXPECT_EQ(node->getPosition().x, item.x) << item.tag;
        EXPECT_EQ(node->getPosition().y, y) << item.tag;
    }
    auto* box = dynamic_cast<CCEditBox*>(bar->getChildByTag(TextBar::kTagEditBox));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getContentSize().width, 230);
    EXPECT_EQ(box->getContentSize().height, 3 * kBarHeight / 5);
    EXPECT_EQ(box->getFontSize(), 13);
    EXPECT_EQ(box->getDelegate(), bar);
    EXPECT_TRUE(view.calls.empty()) << "laying out writes nothing";
}

// "Relief effect" in bold 12 is as wide as the room before the relief buttons: the whole text ends a
// clear gap before them, a little smaller.
TEST_F(TextBarTest, TheReliefLabelEndsBeforeItsButtons) {
    const CCLabelTTF* relief = nullptr;
    for (CCNode* child : bar->getChildren())
        if (auto* label = dynamic_cast<CCLabelTTF*>(child);
            label && label->getString() == std::string("Relief effect"))
            relief = label;
    ASSERT_NE(relief, nullptr);
    EXPECT_EQ(relief->getPositionX(), 60 + 680);
    EXPECT_LE(relief->getFontSize(), 12);
    EXPECT_GE(relief->getFontSize(), 9) << "still readable";
    // At bold 12 its box ends a point before the buttons, its last letter against their frame.
    for (int tag : {TextBar::kTagReliefOff, TextBar::kTagReliefOn})
        EXPECT_GE(Button(tag)->boundingBox().getMinX() - relief->boundingBox().getMaxX(), 2) << tag;
}

TEST_F(TextBarTest, APostedFormatIsShownWithoutWritingAndTheBarWritesAgainFifteenTicksLater) {
    bar->setDrawingFormat(GeneralValues(1, 0.75f, 11));
    EXPECT_EQ(Highlighted(), std::vector<int>{TextBar::kTagAlignCenter});
    EXPECT_EQ(Spacing()->getValue(), 0.75f);
    EXPECT_EQ(LabelText(bar, TextBar::kTagSpacingLabel), "Spacing:0.75");
    EXPECT_FALSE(Button(TextBar::kTagReliefOff)->isVisible());
    EXPECT_TRUE(Button(TextBar::kTagReliefOn)->isVisible());
    EXPECT_EQ(Button(TextBar::kTagFontColor)->getColor().r, 10);
    EXPECT_TRUE(Writes().empty());

    // Within the pause the controls move and write nothing; a second post does not put the end off.
    SceneClock::tick(9);
    DragSpacing(1.5f);
    Tap(Button(TextBar::kTagAlignRight));
    EXPECT_EQ(LabelText(bar, TextBar::kTagSpacingLabel), "Spacing:1.50");
    EXPECT_EQ(Highlighted(), std::vector<int>{TextBar::kTagAlignRight});
    bar->setDrawingFormat(GeneralValues(0, 1.0f, 0));
    SceneClock::tick(5); // 14 ticks after the first post
    EXPECT_FALSE(bar->canBePostNotification());
    Tap(Button(TextBar::kTagAlignCenter));
    EXPECT_TRUE(Writes().empty());
    SceneClock::tick(1); // 15: 0.5 s after the first post
    EXPECT_TRUE(bar->canBePostNotification());
    Tap(Button(TextBar::kTagAlignRight));
    EXPECT_EQ(Writes(), std::vector<std::string>{"setLayerTextDrawingFormat true"});
    EXPECT_EQ(view.textFormat.Align, 2);
}

TEST_F(TextBarTest, ColourPicksWriteInTheShowingStateAndKeepEachChannelInItsByte) {
    bar->setDrawingFormat(GeneralValues(0, 1.0f, 0));
    Tap(Button(TextBar::kTagFontColor));
    EXPECT_EQ(panels.colorShows, 1);
    panels.pickColor(1.0f, 128.5f / 255, 0.0f, 1.0f);
    ASSERT_EQ(Writes(), std::vector<std::string>{"setLayerTextDrawingFormat true"});
    const uint32_t colour = view.textFormat.FontColor;
    EXPECT_EQ(colour & 0xFF, 255u);
    EXPECT_EQ((colour >> 8) & 0xFF, 128u);
    EXPECT_EQ((colour >> 16) & 0xFF, 0u);
    EXPECT_EQ(colour >> 24, 255u);
    EXPECT_EQ(Button(TextBar::kTagFontColor)->getColor().g, 128);

    // A value past a byte would spill into the next channel: each counts with its low byte only.
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationTextEdgeColorChanged",
                                                                       Colour(1, 300, 2, 255));
    EXPECT_EQ(view.textFormat.EdgeColor, 0xFF02'2C01u);
    // A colour missing a key changes nothing.
    CCDictionary* partial = Colour(1, 2, 3, 4);
    partial->removeObjectForKey("alpha");
    view.calls.clear();
    bar->setFontColor(partial);
    EXPECT_TRUE(view.calls.empty());
}

TEST_F(TextBarTest, TheColourAndFontBridgesAreReplacedOnEachPressAndTheOpenButtonsPost) {
    Tap(Button(TextBar::kTagEdgeColor));
    MyColorPanelMac* first = bar->getColorPanel();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getPanel()->getColorStyle(), TextBar::kTagEdgeColor);
    Tap(Button(TextBar::kTagFontColor));
    ASSERT_NE(bar->getColorPanel(), nullptr);
    EXPECT_EQ(bar->getColorPanel()->getPanel()->getColorStyle(), TextBar::kTagFontColor);
    EXPECT_EQ(panels.colorShows, 2);
    EXPECT_EQ(panels.colorTarget, bar->getColorPanel()->getPanel());
    // A sender of another tag would aim the panel's picks at an image filter's colour: nothing opens.
    CCNode stray;
    stray.setTag(kColorPanelTagFilterParam);
    bar->openColorPanel(&stray, CCControlEventTouchUpInside);
    EXPECT_EQ(panels.colorShows, 2);
    EXPECT_EQ(bar->getColorPanel()->getPanel()->getColorStyle(), TextBar::kTagFontColor);

    CCNode* fontButton = nullptr;
    for (CCNode* child : bar->getChildren())
        if (child->getPosition().x == 60 + 294) fontButton = child;
    ASSERT_NE(fontButton, nullptr);
    Tap(fontButton);
    Tap(fontButton);
    EXPECT_EQ(panels.fontShows, 2);
    ASSERT_NE(bar->getFontPanel(), nullptr);
    EXPECT_EQ(panels.fontTarget, bar->getFontPanel()->getPanel());

    test_support::NotificationRecorder posts(
        {"notificationTextOpenAdvancedFeaturesPanel", "notificationTextOpenPointBezierPathPanel"});
    bar->openAdvancedFeaturesPanel(nullptr, CCControlEventTouchUpInside);
    bar->setTextPointBezirPath(nullptr, CCControlEventTouchUpInside);
    EXPECT_EQ(posts.texts(), (std::vector<std::string>{"notificationTextOpenAdvancedFeaturesPanel",
                                                       "notificationTextOpenPointBezierPathPanel"}));
}

// Dictionaries that must change nothing, each against a bar that shows (1, 0.75, relief) after a good post
// and then returned to writing.
TEST_F(TextBarTest, AFormatMissingAKeyOrHoldingANumberThatIsNotANumberIsIgnoredWhole) {
    const char* keys[] = {"aglinment", "fontRed",  "fontGreen", "fontBlue",      "edgeRed",
                          "edgeGreen", "edgeBlue", "spacing",   "textStyleIndex"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        CCDictionary* values = GeneralValues(1, 0.5f, 11);
        values->removeObjectForKey(key);
        bar->setDrawingFormat(values);
        EXPECT_EQ(Highlighted(), std::vector<int>{TextBar::kTagAlignLeft});
        EXPECT_EQ(Spacing()->getValue(), 1.0f);
        EXPECT_TRUE(bar->canBePostNotification());
    }
    bar->setDrawingFormat(GeneralValues(1, std::numeric_limits<float>::quiet_NaN(), 11));
    bar->setDrawingFormat(GeneralValues(1, std::numeric_limits<float>::infinity(), 11));
    EXPECT_EQ(Spacing()->getValue(), 1.0f);
    EXPECT_TRUE(bar->canBePostNotification());

    // An alignment out of range leaves the buttons; the rest is shown.
    bar->setDrawingFormat(GeneralValues(3, 0.5f, 11));
    EXPECT_EQ(Highlighted(), std::vector<int>{TextBar::kTagAlignLeft});
    EXPECT_EQ(Spacing()->getValue(), 0.5f);
    EXPECT_FALSE(bar->canBePostNotification());
    EXPECT_TRUE(Writes().empty());

    // Before its layout a bar ignores the post.
    TextBar* bare = TextBar::create();
    bare->SetView(&view);
    bare->setDrawingFormat(GeneralValues(1, 0.5f, 11));
    EXPECT_TRUE(bare->canBePostNotification());
}

TEST_F(TextBarTest, TheEditBoxSendsEveryWholeTextRefusesOneThatIsNotUtf8AndReportsLosingTheKeyboard) {
    // A bar made while the field double is installed.
    test_support::EditBoxDoubles doubles;
    TextBar* typed = TextBar::create();
    typed->SetView(&view);
    typed->setContentSize(CCSize(kWidth, kBarHeight));
    scene()->addChild(typed);
    auto* box = dynamic_cast<CCEditBox*>(typed->getChildByTag(TextBar::kTagEditBox));
    ASSERT_NE(box, nullptr);
    test_support::EditBoxFieldDouble* field = test_support::EditBoxFieldDouble::of(box);
    ASSERT_NE(field, nullptr);

    typed->touchEditBox(); // the root layer's caret on the canvas
    EXPECT_TRUE(field->focused);
    field->type("abc");
    field->paste("\xC3\xA9"); // é, one edit
    EXPECT_EQ(view.calls, (std::vector<std::string>{"setLayerText a", "setLayerText ab", "setLayerText abc",
                                                    "setLayerText abc\xC3\xA9"}));
    view.calls.clear();
    for (const char* broken : {"\xFF", "\xC3", "\xED\xA0\x80", "\xC0\xAF"}) {
        field->paste(broken);
        EXPECT_EQ(field->text, "abc\xC3\xA9") << "the box shows the layer's text again";
    }
    EXPECT_TRUE(view.calls.empty());

    // The canvas view's text is shown and not sent back; a refused edit comes back to it.
    typed->setText(CCString::create("Hello"));
    EXPECT_EQ(field->text, "Hello");
    field->paste("\xFE");
    EXPECT_EQ(field->text, "Hello");
    EXPECT_TRUE(view.calls.empty());

    field->pressReturn();
    EXPECT_EQ(view.calls, std::vector<std::string>{"editBoxLostFocus"});
    EXPECT_FALSE(field->focused);

    // The bar and its box are hidden apart; the field follows the box.
    typed->setTextBarVisible(false);
    EXPECT_FALSE(typed->isVisible());
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(field->visible);
    typed->setTextBarVisible(true);
    EXPECT_TRUE(field->visible);
    typed->removeFromParent();
}

} // namespace
} // namespace text_panels_test
