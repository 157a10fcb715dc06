// The text advanced features panel.
#include "TextAdvancedFeaturesPanel.h"

#include "text_editing.h"

#include "editor/host/editor_notifications.h"
#include "editor/kit/CCMyControlSlider.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSwitch.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCSprite.h"

#include <cstdio>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// Font size shared by every label the panel makes.
constexpr float kAdvancedLabelSize = 12;
// Outline group (edge and filled labels and switches, scale and line width labels and sliders),
// shown only in the one-line mode by showMode.
constexpr int kOutlineGroup[] = {204, 208, 203, 207, 201, 202, 215, 216};
// Wrap group (wrap width and line spacing labels and sliders), shown only in the wrapped mode.
constexpr int kWrapGroup[] = {212, 210, 211, 209};

// A black panel label; with leftEdge the anchor moves to the left middle, so the x given to place
// is where the text starts instead of its centre.
CCLabelTTF* Label(const char* text, bool leftEdge) {
    CCLabelTTF* label = text_editing::PanelLabel(text, kAdvancedLabelSize);
    label->setColor(ccc3(0, 0, 0));
    if (leftEdge) label->setAnchorPoint(CCPoint(0, 0.5f));
    return label;
}

// A missing child, or a child that is not a label, leaves the panel unchanged.
void SetLabel(CCNode* panel, int tag, const char* text) {
    if (auto* label = dynamic_cast<CCLabelTTF*>(panel->getChildByTag(tag))) label->setString(text);
}

} // namespace

TextAdvancedFeaturesPanel::TextAdvancedFeaturesPanel() { setClassName("TextAdvancedFeaturesPanel"); }

TextAdvancedFeaturesPanel::~TextAdvancedFeaturesPanel() { removeAllChildren(); }

// Not through init(), which would lay the panel out for the window's size: the owner sizes it once.
TextAdvancedFeaturesPanel* TextAdvancedFeaturesPanel::create() {
    auto* panel = new TextAdvancedFeaturesPanel;
    panel->autorelease();
    return panel;
}

// The base size is set first so that getPanelBarHeight and the rows computed in initUI see the new
// height; the done button is removed on every sizing.
void TextAdvancedFeaturesPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    removeButtonDone();
    initUI(size.width, size.height);
}

void TextAdvancedFeaturesPanel::initUI(float, float height) {
    // Only the first sizing builds children, so a later sizing neither duplicates nor moves them;
    // setAdvancedDrawingFormat checks the same flag.
    if (m_bLaidOut) return;
    m_bLaidOut = true;
    // Row unit from the bottom: a height of 200 with a 40 point bar gives f = 40, so rows sit at
    // 140 - 4 = 136 (mode), 100 (switches), 80 (wrap width), 60 (scale), 44 (spacing) and 20 (line
    // width).
    const float f = (height - getPanelBarHeight()) / 4;
    // A node that failed to be created is skipped, so one missing image drops one control instead
    // of stopping the layout.
    const auto place = [this](CCNode* node, float x, float y, int tag, bool visible = true) {
        if (!node) return;
        node->setPosition(CCPoint(x, y));
        node->setVisible(visible);
        addChild(node, 0, tag);
    };
    // Every switch starts off, takes touches at priority -10 and reports only value changes.
    const auto makeSwitch = [this](SEL_CCControlHandler action) -> CCControlSwitch* {
        CCControlSwitch* toggle = CCControlSwitch::create(
            CCSprite::create("text_switch_mask.png"), CCSprite::create("text_switch_left.png"),
            CCSprite::create("text_switch_right.png"), CCSprite::create("text_switch_thumb.png"));
        if (!toggle) return nullptr;
        toggle->setOn(false);
        toggle->setEnabled(true);
        toggle->setTouchPriority(-10);
        toggle->addTargetWithActionForControlEvents(this, action, CCControlEventValueChanged);
        return toggle;
    };
    // All property sliders start at 0; only the maximum and the initial value differ.
    const auto slider = [this](float maximum, float value, SEL_CCControlHandler action) {
        return text_editing::PropertySlider(0, maximum, value, this, action);
    };

    place(Label("Edge", false), 35, 2.5f * f, kTagEdgeLabel);
    place(makeSwitch(cccontrol_selector(TextAdvancedFeaturesPanel::setTextEdgeEnable)), 80, 2.5f * f,
          kTagEdgeSwitch);
    place(Label("Filled", false), 148, 2.5f * f, kTagFilledLabel);
    place(makeSwitch(cccontrol_selector(TextAdvancedFeaturesPanel::setTextEdgeFilled)), 198, 2.5f * f,
          kTagFilledSwitch);
    place(Label("Edge Scale: 1.0", true), 20, 1.5f * f, kTagScaleLabel);
    place(slider(10, 1, cccontrol_selector(TextAdvancedFeaturesPanel::setTextEdgeScale)), 175, 1.5f * f,
          kTagScaleSlider);
    place(Label("Edge Line: 2.0", true), 20, 0.5f * f, kTagLineWidthLabel);
    place(slider(3, 2, cccontrol_selector(TextAdvancedFeaturesPanel::setTextEdgeLineWidth)), 175, 0.5f * f,
          kTagLineWidthSlider);
    // Anchored at its bottom-left corner so it lies just under the mode row.
    if (CCSprite* rule = CCSprite::create("text_hspacing.png")) {
        rule->setAnchorPoint(CCPoint(0, 0));
        place(rule, 0, 3 * f - 2, kCCNodeTagInvalid);
    }
    place(Label("Line", false), 50, 3.5f * f - 4, kCCNodeTagInvalid);
    place(Label("Wrap", false), 140, 3.5f * f - 4, kCCNodeTagInvalid);
    // Both mode buttons share setTextMode, which tells them apart by tag; the one-line button
    // starts highlighted.
    for (int tag : {kTagOneLine, kTagWrapped}) {
        CCControlButton* mode =
            text_editing::PictureButton("text_combox.png", "text_combox1.png", this,
                                        cccontrol_selector(TextAdvancedFeaturesPanel::setTextMode));
        if (!mode) continue;
        mode->setHighlighted(tag == kTagOneLine);
        place(mode, tag == kTagOneLine ? 90 : 185, 3.5f * f - 4, tag);
    }
    // The initial texts are not in the form the sliders write.
    place(Label("lIWidth: 80", true), 20, 2 * f, kTagWrapWidthLabel, false);
    // These start hidden, matching the one-line mode highlighted above; showMode(false) reveals
    // them.
    place(slider(1000, 400, cccontrol_selector(TextAdvancedFeaturesPanel::setTextWrapStyle)), 175, 2 * f,
          kTagWrapWidthSlider, false);
    place(Label("LISpacing: 1", true), 20, f + 4, kTagLineSpacingLabel, false);
    place(slider(2, 1, cccontrol_selector(TextAdvancedFeaturesPanel::setTextWrapStyle)), 175, f + 4,
          kTagLineSpacingSlider, false);
}

// ---- actions ----

void TextAdvancedFeaturesPanel::setTextMode(CCObject* sender, CCControlEvent) {
    // A sender that is not a node, or any tag other than the one-line button's, selects the
    // wrapped mode.
    const auto* node = dynamic_cast<CCNode*>(sender);
    showMode(node && node->getTag() == kTagOneLine);
}

// Runs on every call even if the mode is unchanged, so each mode button press writes TxtMode
// again.
void TextAdvancedFeaturesPanel::showMode(bool oneLine) {
    if (auto* button = dynamic_cast<CCControlButton*>(getChildByTag(kTagOneLine)))
        button->setHighlighted(oneLine);
    if (auto* button = dynamic_cast<CCControlButton*>(getChildByTag(kTagWrapped)))
        button->setHighlighted(!oneLine);
    for (int tag : kWrapGroup)
        if (CCNode* child = getChildByTag(tag)) child->setVisible(!oneLine);
    for (int tag : kOutlineGroup)
        if (CCNode* child = getChildByTag(tag)) child->setVisible(oneLine);
    // 0 is one line and 1 is wrapped, the same values setAdvancedDrawingFormat compares with 0.
    const int mode = oneLine ? 0 : 1;
    if (m_bCanBePostNotification)
        text_editing::WriteTextField(
            m_pDrawView, [mode](DRAWING_TEXT_FORMAT& f) { f.TxtMode = mode; }, true);
}

// The member pointer picks which int32 field of the record gets 1 or 0; the write always commits.
void TextAdvancedFeaturesPanel::setSwitchField(CCObject* sender, int32_t DRAWING_TEXT_FORMAT::*field) {
    const auto* toggle = dynamic_cast<CCControlSwitch*>(sender);
    if (!toggle || !m_bCanBePostNotification) return;
    const int32_t on = toggle->isOn() ? 1 : 0;
    text_editing::WriteTextField(
        m_pDrawView, [field, on](DRAWING_TEXT_FORMAT& f) { f.*field = on; }, true);
}

void TextAdvancedFeaturesPanel::setTextEdgeEnable(CCObject* sender, CCControlEvent) {
    setSwitchField(sender, &DRAWING_TEXT_FORMAT::bEdge);
}

void TextAdvancedFeaturesPanel::setTextEdgeFilled(CCObject* sender, CCControlEvent) {
    setSwitchField(sender, &DRAWING_TEXT_FORMAT::bEFilled);
}

// The label is updated before the writing check, so values set while showing a post still appear
// in their labels.
void TextAdvancedFeaturesPanel::setSliderField(CCObject* sender, CCControlEvent event, int labelTag,
                                               const char* format, float DRAWING_TEXT_FORMAT::*field) {
    const auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (!slider) return;
    const float value = slider->getValue();
    char text[64];
    // A value of 1.5 with "EdgeScale: %0.2f" shows "EdgeScale: 1.50".
    std::snprintf(text, sizeof text, format, value);
    SetLabel(this, labelTag, text);
    // An empty result means the event writes nothing; otherwise it carries the commit flag passed
    // on to the write.
    const std::optional<bool> commit = text_editing::SliderCommit(event);
    if (!commit || !m_bCanBePostNotification) return;
    text_editing::WriteTextField(
        m_pDrawView, [field, value](DRAWING_TEXT_FORMAT& f) { f.*field = value; }, *commit);
}

void TextAdvancedFeaturesPanel::setTextEdgeScale(CCObject* sender, CCControlEvent event) {
    setSliderField(sender, event, kTagScaleLabel, "EdgeScale: %0.2f", &DRAWING_TEXT_FORMAT::EScale);
}

void TextAdvancedFeaturesPanel::setTextEdgeLineWidth(CCObject* sender, CCControlEvent event) {
    setSliderField(sender, event, kTagLineWidthLabel, "EdgeWidth: %0.2f", &DRAWING_TEXT_FORMAT::EWidth);
}

// Unlike setSliderField, this needs the view even to update its label, since the whole record is
// read first and changed in place.
void TextAdvancedFeaturesPanel::setTextWrapStyle(CCObject* sender, CCControlEvent event) {
    const auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (!slider || !m_pDrawView) return;
    DRAWING_TEXT_FORMAT f = m_pDrawView->getLayerTextDrawingFormat(-1);
    const float value = slider->getValue();
    char text[64];
    if (slider->getTag() == kTagWrapWidthSlider) {
        // The width is truncated: 412.7 is shown and stored as 412.
        const int width = static_cast<int>(value);
        std::snprintf(text, sizeof text, "LIWidth: %d", width);
        SetLabel(this, kTagWrapWidthLabel, text);
        f.LineW = width;
    } else if (slider->getTag() == kTagLineSpacingSlider) {
        std::snprintf(text, sizeof text, "LISpacing: %0.2f", value);
        SetLabel(this, kTagLineSpacingLabel, text);
        f.LineS = value;
    } else {
        // A slider of another tag neither updates a label nor writes.
        return;
    }
    const std::optional<bool> commit = text_editing::SliderCommit(event);
    if (commit && m_bCanBePostNotification) m_pDrawView->setLayerTextDrawingFormat(&f, *commit);
}

void TextAdvancedFeaturesPanel::setAdvancedDrawingFormat(CCObject* object) {
    // Before the first layout there are no controls to show the values in.
    if (!m_bLaidOut) return;
    const auto* values = dynamic_cast<CCDictionary*>(object);
    const std::optional<float> scale = text_editing::PostedFloat(values, kTextEdgeScaleKey),
                               lineWidth = text_editing::PostedFloat(values, kTextEdgeLineWidthKey),
                               lineSpacing = text_editing::PostedFloat(values, kTextLineSpacingKey);
    const std::optional<bool> edge = text_editing::PostedBool(values, kTextEdgeEnabledKey),
                              filled = text_editing::PostedBool(values, kTextEdgeFilledKey);
    const std::optional<int> mode = text_editing::PostedInt(values, kTextModeKey),
                             wrapWidth = text_editing::PostedInt(values, kTextLineWidthKey);
    // All seven values must be present; one missing key drops the whole post.
    if (!scale || !lineWidth || !lineSpacing || !edge || !filled || !mode || !wrapWidth) return;

    // Cleared before the controls are set, so any control action these setters set off only
    // updates labels and writes nothing back to the layer.
    m_bCanBePostNotification = false;
    const auto setSlider = [this](int tag, float value) {
        if (auto* slider = dynamic_cast<CCControlSlider*>(getChildByTag(tag))) slider->setValue(value);
    };
    const auto setSwitch = [this](int tag, bool on) {
        if (auto* toggle = dynamic_cast<CCControlSwitch*>(getChildByTag(tag))) toggle->setOn(on);
    };
    setSlider(kTagScaleSlider, *scale);
    setSlider(kTagLineWidthSlider, *lineWidth);
    setSwitch(kTagEdgeSwitch, *edge);
    setSwitch(kTagFilledSwitch, *filled);
    setSlider(kTagLineSpacingSlider, *lineSpacing);
    setSlider(kTagWrapWidthSlider, static_cast<float>(*wrapWidth));
    // With writing off, this changes only the highlight and the visible groups, not TxtMode.
    showMode(*mode == 0);
    // Once: a timer already running keeps its start, so the panel writes again 0.5 s after the first post.
    schedule(schedule_selector(TextAdvancedFeaturesPanel::setCanBePostNotification), kShowingSeconds, 0,
             kShowingSeconds);
}

// Run once by the timer set in setAdvancedDrawingFormat.
void TextAdvancedFeaturesPanel::setCanBePostNotification(float) { m_bCanBePostNotification = true; }
