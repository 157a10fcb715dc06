// The edit box through the text field double: a silent setText, one text change per keystroke with the
// whole text, return and the end of editing, the decimal mode, the keyboard given by a touch or by the
// owner, and the field shown and placed where the box is.
#include "scene_test_support.h"

#include "platform/scene/CCEditBox.h"
#include "platform/scene/CCScale9Sprite.h"
#include "support/edit_box_double.h"
#include "support/image_codecs.h"
#include "support/scene_harness.h"
#include "support/temp_dir.h"

namespace cocos2d::extension {
namespace {

using test_support::EditBoxFieldDouble;

using Listener = test_support::EditBoxListener;

class EditBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string picture = m_dir.File("field.png");
        test_support::imwrite(picture, cv::Mat(10, 10, CV_8UC3, cv::Scalar(255, 255, 255)));
        box = CCEditBox::create(CCSize(115, 18), CCScale9Sprite::create(picture.c_str()));
        ASSERT_NE(box, nullptr);
        box->setAnchorPoint(CCPoint(0, 0.5f));
        box->setPosition(CCPoint(160, 26));
        box->setDelegate(&listener);
        field = EditBoxFieldDouble::of(box);
        ASSERT_NE(field, nullptr);
    }

    // The listener outlives the scene: the box ends its editing as the scene ends.
    Listener listener;
    test_support::EditBoxDoubles doubles;
    test_support::SceneHarness harness{400, 300};
    test_support::TempDir m_dir{"scene_edit_box"};
    CCEditBox* box = nullptr;
    EditBoxFieldDouble* field = nullptr;
};

TEST_F(EditBoxTest, TypingReportsEachKeystrokeAndSetTextTellsNobody) {
    harness.scene()->addChild(box);
    box->setText("0.0");
    EXPECT_EQ(field->text, "0.0");
    EXPECT_STREQ(box->getText(), "0.0");
    EXPECT_TRUE(listener.heard.empty());

    box->setText("");
    field->type("abc");
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"began", "text a", "text ab", "text abc"}));
    EXPECT_STREQ(box->getText(), "abc");
    field->pressReturn();
    EXPECT_EQ(listener.heard.back(), "ended");
    EXPECT_EQ(listener.heard[listener.heard.size() - 2], "return");

    // The delegate may rewrite the text while it hears a change; typing goes on in the new text.
    struct Rewriter : Listener {
        void editBoxTextChanged(CCEditBox* edited, const std::string& text) override {
            Listener::editBoxTextChanged(edited, text);
            edited->setText((text + "!").c_str());
        }
    } rewriter;
    box->setDelegate(&rewriter);
    box->setText("");
    field->type("xy");
    EXPECT_EQ(rewriter.heard, (std::vector<std::string>{"began", "text x", "text x!y"}));
    EXPECT_STREQ(box->getText(), "x!y!");
    box->setDelegate(&listener);
}

TEST_F(EditBoxTest, TheDecimalModeTakesOnlyTheStartOfANumber) {
    EXPECT_TRUE(CCEditBox::acceptsText(kEditBoxInputModeAny, "abc"));
    struct Case {
        const char* text;
        bool accepted;
    };
    const Case cases[] = {{"", true},    {"-", true},     {".", true},      {"-.5", true},
                          {"12.", true}, {"+7.25", true}, {"1.2.3", false}, {"1e5", false},
                          {"a", false},  {" 1", false},   {"--1", false}};
    for (const Case& c : cases)
        EXPECT_EQ(CCEditBox::acceptsText(kEditBoxInputModeDecimal, c.text), c.accepted) << c.text;

    harness.scene()->addChild(box);
    box->setInputMode(kEditBoxInputModeDecimal);
    EXPECT_EQ(field->inputMode, kEditBoxInputModeDecimal);
    field->type("7a.5.");
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"began", "text 7", "text 7.", "text 7.5"}));
    field->paste("x500");
    EXPECT_STREQ(box->getText(), "7.5"); // refused whole
}

TEST_F(EditBoxTest, ATouchOrTheOwnerGivesTheFieldTheKeyboard) {
    box->setTouchPriority(-10);
    box->touchDownAction(nullptr, CCControlEventTouchUpInside);
    EXPECT_TRUE(listener.heard.empty()); // not on the screen yet: nothing to type into

    harness.scene()->addChild(box);
    EXPECT_TRUE(field->visible);
    harness.touches().tap(CCPoint(200, 26));
    EXPECT_TRUE(field->focused);
    EXPECT_EQ(listener.heard, std::vector<std::string>{"began"});
    field->blur();
    box->touchDownAction(nullptr, CCControlEventTouchUpInside); // the root layer's caret path
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"began", "ended", "began"}));

    // Leaving the scene takes the keyboard and hides the field.
    box->removeFromParentAndCleanup(false);
    EXPECT_FALSE(field->visible);
    EXPECT_FALSE(field->focused);
    EXPECT_EQ(listener.heard.back(), "ended");
}

TEST_F(EditBoxTest, TheFieldIsShownAndPlacedWhereTheBoxIs) {
    box->setFont("Arial", 13);
    box->setFontColor(ccBLACK);
    box->setReturnType(kKeyboardReturnTypeDefault);
    EXPECT_EQ(field->fontName, "Arial");
    EXPECT_EQ(field->fontSize, 13);
    EXPECT_FALSE(field->visible);

    CCLayer* bar = CCLayer::create();
    bar->setPosition(CCPoint(0, 250));
    bar->addChild(box);
    harness.scene()->addChild(bar);
    EXPECT_TRUE(field->visible);
    // Anchored at its left middle at (160, 26) in the bar at y 250.
    EXPECT_TRUE(field->rect.equals(CCRect(160, 267, 115, 18)));
    box->setPosition(CCPoint(170, 26));
    EXPECT_EQ(field->rect.origin.x, 170);
    bar->setPosition(CCPoint(0, 200)); // seen when the box is drawn next
    harness.scene()->visit();
    EXPECT_EQ(field->rect.origin.y, 217);
    box->setVisible(false);
    EXPECT_FALSE(field->visible);
    box->setVisible(true);
    EXPECT_TRUE(field->visible);
}

} // namespace
} // namespace cocos2d::extension
