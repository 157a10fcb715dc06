// The text bar.
#include "TextBar.h"

#include "panel_labels.h"
#include "text_editing.h"

#include "editor/host/editor_notifications.h"
#include "editor/kit/CCMyControlSlider.h"
#include "editor/kit/ColorPanelMac.h"
#include "editor/kit/FontPanelMac.h"
#include "editor/kit/kit_pictures.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCSprite.h"
#include "platform/scene/CCString.h"

#include <cstdio>

using namespace cocos2d;
using namespace cocos2d::extension;
using text_editing::PostedFloat;
using text_editing::PostedInt;

namespace {

// Offsets of the items from the bar's first separator.
constexpr float kEditBoxX = 11;
constexpr float kEditBoxWidth = 230;
constexpr float kFontButtonX = 294;
constexpr float kAlignX[3] = {366, 399, 432};
constexpr float kFontColorX = 490;
constexpr float kEdgeColorX = 530;
constexpr float kAdvancedX = 595;
constexpr float kPathX = 632;
constexpr float kReliefLabelX = 680;
constexpr float kReliefX = 750;
constexpr float kSpacingLabelX = 790;
constexpr float kSpacingSliderX = 910;
constexpr float kDividerX[] = {254, 335, 462, 559, 665};
constexpr float kTextBarLabelSize = 12;
constexpr int kEditBoxFontSize = 13;
constexpr float kSpacingMinimum = -0.5f, kSpacingMaximum = 2.0f, kSpacingStart = 1.0f;

const char* const kAlignPictures[3][2] = {
    {"text_left.png", "text_left1.png"},
    {"text_center.png", "text_center1.png"},
    {"text_right.png", "text_right1.png"},
};

CCControlButton* ButtonByTag(const CCNode* bar, int tag) {
    return dynamic_cast<CCControlButton*>(bar->getChildByTag(tag));
}

void PostBare(const char* name) { CCNotificationCenter::sharedNotificationCenter()->postNotification(name); }

} // namespace

TextBar::TextBar() = default;

// The font and colour panel bridges are destroyed first, and only then are the children removed.
TextBar::~TextBar() {
    m_pFontPanel.reset();
    m_pColorPanel.reset();
    removeAllChildren();
}

// Not through init(), which would lay the bar out for the window's size: the owner sizes it once.
TextBar* TextBar::create() {
    auto* bar = new TextBar;
    bar->autorelease();
    return bar;
}

void TextBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    // Every resize reaches initUI, but the items are laid out only once, so a later size changes
    // the strip and not where the items sit.
    initUI(size.width, size.height);
}

void TextBar::initUI(float, float height) {
    if (m_bLaidOut) return;
    m_bLaidOut = true;
    // The vertical centre of every item: a height of 40 puts the items at y = 21.
    const float y = height / 2 + 1;
    const float s = getFirstSeparatorPositionX();
    // Each offset is added to the first separator and the sum is truncated to whole points,
    // keeping every item on a whole point: a separator at 60.5 and offset 11 give x = 71.
    const auto at = [s, y](float offset) {
        return CCPoint(static_cast<float>(static_cast<int>(s + offset)), y);
    };
    // A null node is skipped, so a picture that fails to load only leaves its item out; the tag is
    // how the handlers later find the child.
    const auto place = [this](CCNode* node, const CCPoint& where, int tag, int z = 0) {
        if (!node) return;
        node->setPosition(where);
        addChild(node, z, tag);
    };
    const auto button = [this](const char* picture, const char* lit, SEL_CCControlHandler action) {
        return text_editing::PictureButton(picture, lit, this, action);
    };

    place(CCSprite::create("tool_text.png"), CCPoint(getToolIconPositionX(), y), kCCNodeTagInvalid);

    // The edit box is made only when its nine-slice background loads; without it editBox() returns
    // null and the text handlers do nothing.
    if (CCScale9Sprite* background =
            NineSliceFromPicture("text_editbox.png", [](float w, float h) { return CCRect(0, 0, w, h); })) {
        // The box is 3/5 of the bar's height: a 40 point bar gives a 24 point box.
        CCEditBox* box = CCEditBox::create(CCSize(kEditBoxWidth, 3 * height / 5), background);
        box->setAnchorPoint(CCPoint(0, 0.5f));
        box->setFontSize(kEditBoxFontSize);
        box->setFontColor(ccc3(0, 0, 0));
        box->setInputMode(kEditBoxInputModeAny);
        box->setReturnType(kKeyboardReturnTypeDefault);
        box->setDelegate(this);
        // Priority -10 lets the box take touches before handlers with higher priority values.
        box->setTouchPriority(-10);
        place(box, at(kEditBoxX), kTagEditBox);
    }
    for (float x : kDividerX) place(CCSprite::create("text_spacing.png"), at(x), kCCNodeTagInvalid);

    // Z order 1 draws the font button above its z-0 siblings.
    place(button("text_font.png", nullptr, cccontrol_selector(TextBar::openFontPanel)), at(kFontButtonX),
          kCCNodeTagInvalid, 1);
    for (int i = 0; i < 3; ++i) {
        CCControlButton* align =
            button(kAlignPictures[i][0], kAlignPictures[i][1], cccontrol_selector(TextBar::setTextAlignment));
        if (!align) continue;
        align->setSelected(true); // a selected button keeps its size while highlighted
        // Left starts highlighted, matching alignment 0 before any layer's values arrive.
        align->setHighlighted(i == 0);
        place(align, at(kAlignX[i]), kTagAlignLeft + i);
    }
    place(button("text_fontColor.png", nullptr, cccontrol_selector(TextBar::openColorPanel)), at(kFontColorX),
          kTagFontColor);
    // A plain picture at the edge colour button's spot: it is added first at the same z, so it is
    // drawn beneath the button.
    place(CCSprite::create("text_fontColor.png"), at(kEdgeColorX), kCCNodeTagInvalid);
    place(button("text_edgeColor.png", nullptr, cccontrol_selector(TextBar::openColorPanel)), at(kEdgeColorX),
          kTagEdgeColor);
    place(button("text_edge.png", nullptr, cccontrol_selector(TextBar::openAdvancedFeaturesPanel)),
          at(kAdvancedX), kCCNodeTagInvalid);
    place(button("text_bPath.png", nullptr, cccontrol_selector(TextBar::setTextPointBezirPath)), at(kPathX),
          kCCNodeTagInvalid);

    CCLabelTTF* relief = text_editing::PanelLabel("Relief effect", kTextBarLabelSize);
    relief->setColor(ccc3(0, 0, 0));
    relief->setAnchorPoint(CCPoint(0, 0.5f));
    place(relief, at(kReliefLabelX), kCCNodeTagInvalid);
    // The bold label is wider than the room before its button: a smaller font keeps it clear.
    FitLabel(relief,
             CCRect(at(kReliefLabelX).x, 0, at(kReliefX).x - at(kReliefLabelX).x - kLabelClearance, height));
    // Both relief buttons share one position; only the Off button starts visible, because it is
    // the one shown while the style is plain.
    for (int tag : {kTagReliefOff, kTagReliefOn}) {
        CCControlButton* style = button(tag == kTagReliefOff ? "text_relief1.png" : "text_relief2.png",
                                        nullptr, cccontrol_selector(TextBar::setTextStyle));
        if (!style) continue;
        style->setAnchorPoint(CCPoint(0, 0.5f));
        style->setSelected(true);
        style->setVisible(tag == kTagReliefOff);
        place(style, at(kReliefX), tag);
    }
    CCLabelTTF* spacing = text_editing::PanelLabel("Spacing:1.0", kTextBarLabelSize);
    spacing->setColor(ccc3(0, 0, 0));
    spacing->setAnchorPoint(CCPoint(0, 0.5f));
    place(spacing, at(kSpacingLabelX), kTagSpacingLabel);
    // The slider reports to setTextSpacing, which updates the label on every move.
    place(text_editing::PropertySlider(kSpacingMinimum, kSpacingMaximum, kSpacingStart, this,
                                       cccontrol_selector(TextBar::setTextSpacing)),
          at(kSpacingSliderX), kTagSpacingSlider);
}

CCEditBox* TextBar::editBox() const { return dynamic_cast<CCEditBox*>(getChildByTag(kTagEditBox)); }

void TextBar::setTextBarVisible(bool visible) {
    setVisible(visible);
    if (CCEditBox* box = editBox()) box->setVisible(visible);
}

void TextBar::touchEditBox() {
    // Simulates a touch-up on the box, so it takes the keyboard as a tap would.
    if (CCEditBox* box = editBox()) box->touchDownAction(box, CCControlEventTouchUpInside);
}

template <typename Change> void TextBar::writeField(Change&& change, bool commit) {
    // While the bar is showing a layer's values, the flag is false and control changes write
    // nothing; only the timer sets the flag back.
    if (!m_bCanBePostNotification) return;
    text_editing::WriteTextField(m_pDrawView, change, commit);
}

// ---- control actions ----

void TextBar::openFontPanel(CCObject*, CCControlEvent) {
    // The old bridge is destroyed before the new one is built, so two font panel bridges never
    // exist at the same time.
    m_pFontPanel.reset();
    m_pFontPanel = std::make_unique<MyFontPanelMac>();
}

void TextBar::setTextAlignment(CCObject* sender, CCControlEvent) {
    const auto* node = dynamic_cast<CCNode*>(sender);
    const int tag = node ? node->getTag() : kCCNodeTagInvalid;
    // The left tag gives 0 and the centre tag gives 1; every other case gives right (2), including
    // a sender that is not a node.
    const int alignment = tag == kTagAlignLeft ? 0 : tag == kTagAlignCenter ? 1 : 2;
    // Highlights only the chosen button and returns the other two to normal.
    for (int i = 0; i < 3; ++i)
        if (CCControlButton* align = ButtonByTag(this, kTagAlignLeft + i))
            align->setHighlighted(i == alignment);
    writeField([alignment](DRAWING_TEXT_FORMAT& f) { f.Align = alignment; }, true);
}

void TextBar::openColorPanel(CCObject* sender, CCControlEvent) {
    const auto* node = dynamic_cast<CCNode*>(sender);
    const int tag = node ? node->getTag() : kCCNodeTagInvalid;
    // Any other tag would aim the panel's picks at an image filter's colour.
    if (tag != kTagFontColor && tag != kTagEdgeColor) return;
    // As with the font panel, the previous bridge goes before the new one is made; the new one is
    // told which button's colour it sets.
    m_pColorPanel.reset();
    m_pColorPanel = std::make_unique<MyColorPanelMac>(tag);
}

void TextBar::openAdvancedFeaturesPanel(CCObject*, CCControlEvent) {
    PostBare(kNotificationTextOpenAdvancedFeaturesPanel);
}

void TextBar::setTextPointBezirPath(CCObject*, CCControlEvent) {
    PostBare(kNotificationTextOpenPointBezierPathPanel);
}

void TextBar::setTextStyle(CCObject* sender, CCControlEvent) {
    // The pressed button hides itself and the other one appears, so the visible button offers the
    // style that a click switches to.
    auto* node = dynamic_cast<CCNode*>(sender);
    if (node) node->setVisible(false);
    // Pressing the Off button (shown while plain) selects relief; pressing the On button, or a
    // sender that is not a node, selects plain.
    const bool relief = node && node->getTag() == kTagReliefOff;
    if (CCNode* other = getChildByTag(relief ? kTagReliefOn : kTagReliefOff)) other->setVisible(true);
    const int style = relief ? kStyleRelief : kStylePlain;
    writeField([style](DRAWING_TEXT_FORMAT& f) { f.TextStyleIndex = style; }, true);
}

void TextBar::setTextSpacing(CCObject* sender, CCControlEvent event) {
    const auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (!slider) return;
    // The label changes on every slider event, whether or not anything is written.
    const float value = slider->getValue();
    if (auto* label = dynamic_cast<CCLabelTTF*>(getChildByTag(kTagSpacingLabel))) {
        char text[64];
        // The label shows two decimals: a value of 1.25 reads Spacing:1.25.
        std::snprintf(text, sizeof text, "Spacing:%0.2f", value);
        label->setString(text);
    }
    // An empty result from SliderCommit means this event writes nothing; otherwise the result says
    // whether the write commits.
    if (const std::optional<bool> commit = text_editing::SliderCommit(event))
        writeField([value](DRAWING_TEXT_FORMAT& f) { f.Spacing = value; }, *commit);
}

// ---- observers ----

void TextBar::tintColourButton(int tag, int red, int green, int blue) {
    CCControlButton* button = ButtonByTag(this, tag);
    if (!button) return;
    // Keeps only the low 8 bits of each value: 255 stays 255, 256 becomes 0 and 300 becomes 44.
    const auto byte = [](int value) { return static_cast<unsigned char>(value & 0xFF); };
    button->setColor(ccc3(byte(red), byte(green), byte(blue)));
}

void TextBar::writeColour(CCObject* object, uint32_t DRAWING_TEXT_FORMAT::*field, int buttonTag) {
    const auto* values = dynamic_cast<CCDictionary*>(object);
    const std::optional<int> r = PostedInt(values, "red"), g = PostedInt(values, "green"),
                             b = PostedInt(values, "blue"), a = PostedInt(values, "alpha");
    // If any channel is missing, the whole pick is dropped: the button is not tinted and nothing
    // is written.
    if (!r || !g || !b || !a) return;
    // The button shows only red, green and blue; alpha goes only into the packed colour.
    tintColourButton(buttonTag, *r, *g, *b);
    const uint32_t colour = text_editing::PackedColour(*r, *g, *b, *a);
    // The platform panel's pick is the user's own choice: it is written in the showing state as well.
    text_editing::WriteTextField(
        m_pDrawView, [field, colour](DRAWING_TEXT_FORMAT& f) { f.*field = colour; }, true);
}

void TextBar::setFontColor(CCObject* object) {
    writeColour(object, &DRAWING_TEXT_FORMAT::FontColor, kTagFontColor);
}

void TextBar::setEdgeColor(CCObject* object) {
    writeColour(object, &DRAWING_TEXT_FORMAT::EdgeColor, kTagEdgeColor);
}

void TextBar::setText(CCObject* object) {
    const auto* text = dynamic_cast<CCString*>(object);
    CCEditBox* box = editBox();
    if (!text || !box) return;
    // Stored so that a later refused edit can put this text back in the box.
    m_sLayerText = text->getCString();
    box->setText(m_sLayerText.c_str());
}

void TextBar::setDrawingFormat(CCObject* object) {
    // Before the first layout there are no controls to set, so the post is ignored.
    if (!m_bLaidOut) return;
    const auto* values = dynamic_cast<CCDictionary*>(object);
    const std::optional<int> alignment = PostedInt(values, kTextAlignmentKey),
                             fontRed = PostedInt(values, kTextFontRedKey),
                             fontGreen = PostedInt(values, kTextFontGreenKey),
                             fontBlue = PostedInt(values, kTextFontBlueKey),
                             edgeRed = PostedInt(values, kTextEdgeRedKey),
                             edgeGreen = PostedInt(values, kTextEdgeGreenKey),
                             edgeBlue = PostedInt(values, kTextEdgeBlueKey),
                             style = PostedInt(values, kTextStyleIndexKey);
    const std::optional<float> spacing = PostedFloat(values, kTextSpacingKey);
    // All nine keys must be present; one missing key drops the whole post.
    if (!alignment || !fontRed || !fontGreen || !fontBlue || !edgeRed || !edgeGreen || !edgeBlue || !style ||
        !spacing)
        return;

    // The flag is cleared before the controls are set, so the setTextAlignment call below moves
    // the highlight without writing back to the layer.
    m_bCanBePostNotification = false;
    // An alignment outside 0 to 2 leaves the alignment buttons as they are.
    if (*alignment >= 0 && *alignment <= 2)
        if (CCControlButton* align = ButtonByTag(this, kTagAlignLeft + *alignment))
            setTextAlignment(align, CCControlEventTouchUpInside);
    tintColourButton(kTagFontColor, *fontRed, *fontGreen, *fontBlue);
    tintColourButton(kTagEdgeColor, *edgeRed, *edgeGreen, *edgeBlue);
    if (auto* slider = dynamic_cast<CCControlSlider*>(getChildByTag(kTagSpacingSlider)))
        slider->setValue(*spacing);
    // Any style other than plain shows the On button, whose click sets plain.
    if (CCNode* off = getChildByTag(kTagReliefOff)) off->setVisible(*style == kStylePlain);
    if (CCNode* on = getChildByTag(kTagReliefOn)) on->setVisible(*style != kStylePlain);
    // Once: a timer already running keeps its start, so the bar writes again 0.5 s after the first post.
    schedule(schedule_selector(TextBar::setCanBePostNotification), kShowingSeconds, 0, kShowingSeconds);
}

// Ends the showing state; from here on, control changes write again.
void TextBar::setCanBePostNotification(float) { m_bCanBePostNotification = true; }

// ---- the edit box ----

void TextBar::editBoxEditingDidBegin(CCEditBox* box) {
    std::printf("editBox %p DidBegin !\n", static_cast<void*>(box));
}

void TextBar::editBoxEditingDidEnd(CCEditBox*) {
    // Tells the canvas view that the box lost focus, if a view has been set.
    if (m_pDrawView) m_pDrawView->editBoxLostFocus();
}

void TextBar::editBoxTextChanged(CCEditBox* box, const std::string& text) {
    // A refused edit puts back m_sLayerText, the last text set or sent, and sends nothing.
    if (!text_editing::IsUtf8(text)) {
        if (box) box->setText(m_sLayerText.c_str());
        return;
    }
    m_sLayerText = text;
    // The whole text is sent on each change, not only what changed.
    if (m_pDrawView) m_pDrawView->setLayerText(CCString::create(text));
}

void TextBar::editBoxReturn(CCEditBox* box) {
    std::printf("editBox %p was returned !\n", static_cast<void*>(box));
}
