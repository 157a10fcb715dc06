// The transform bar.
#include "TransformBar.h"

#include "CanvasServices.h"
#include "panel_create.h"
#include "panel_pictures.h"

#include "editor/kit/kit_pictures.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCSprite.h"

#include <charconv>
#include <cmath>
#include <cstdio>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// The slider's upper bound; its lower bound is 0, and the slider clamps every value it is given to
// that range, whether it comes from a drag or from typing.
constexpr float kMaximumAngle = 360.0f;
constexpr float kAngleTrackStretch = 1.5f;
constexpr float kEditBoxWidth = 115.0f;
constexpr int kEditBoxFontSize = 8;
constexpr int kTransformControlPriority = -10;
constexpr int kAngleSliderPriority = -12;
// From the bar's first separator.
constexpr int kLabelOffset = 11;
constexpr int kEditBoxOffset = 100;
constexpr int kAngleSliderOffset = 240;
constexpr int kApplyOffset = 700;
constexpr int kCancelOffset = 740;

// "%.1f" with a decimal point whatever the user's locale: the box only takes such texts back.
std::string OneDecimal(float value) {
    char text[32];
    // std::to_chars never consults the locale, and fixed with precision 1 rounds to one digit: 90
    // gives "90.0" and 45.06 gives "45.1". The 32-byte buffer holds any value in the slider's 0 to
    // 360 range.
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    return std::string(text, written.ptr);
}

} // namespace

TransformBar::~TransformBar() { removeAllChildren(); }

TransformBar* TransformBar::create() { return NewPanel<TransformBar>(); }

// Every resize lays the bar out again. The first one also builds the controls, because a bar made
// by NewPanel has none until then.
void TransformBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    initUI(size.width, size.height);
}

void TransformBar::makeChildren(float height) {
    // Set first so that later layouts only reposition and never build a second set of controls,
    // even when a picture below fails to load.
    m_bMade = true;
    if ((m_pIcon = CCSprite::create("tool_transform.png"))) addChild(m_pIcon);
    m_pLabel = CCLabelTTF::create("Rotation angle", "Arial", 12);
    m_pLabel->setColor(ccc3(0, 0, 0));
    m_pLabel->setAnchorPoint(CCPoint(0, 0.5f));
    addChild(m_pLabel);
    if (CCScale9Sprite* frame = WholePictureNineSlice("text_editbox.png")) {
        // The box is 3/5 of the bar's height, so a 40-point bar gets a 115 x 24 box; initUI resets
        // this on each layout.
        m_pAngleEditBox = CCEditBox::create(CCSize(kEditBoxWidth, height * 3 / 5), frame);
        m_pAngleEditBox->setAnchorPoint(CCPoint(0, 0.5f));
        m_pAngleEditBox->setFontSize(kEditBoxFontSize);
        m_pAngleEditBox->setFontColor(ccc3(0, 0, 0));
        m_pAngleEditBox->setInputMode(kEditBoxInputModeDecimal);
        m_pAngleEditBox->setReturnType(kKeyboardReturnTypeDefault);
        // As the delegate, the bar gets each keystroke through editBoxTextChanged and the end of
        // editing through editBoxEditingDidEnd and editBoxReturn.
        m_pAngleEditBox->setDelegate(this);
        m_pAngleEditBox->setTouchPriority(kTransformControlPriority);
        // Matches the slider's starting value of 0, in the form OneDecimal writes.
        m_pAngleEditBox->setText("0.0");
        addChild(m_pAngleEditBox);
    }
    if ((m_pAngleSlider = StretchedSlider<CCControlSlider>("property_sliderTrack.png",
                                                           "property_sliderThumb.png", kAngleTrackStretch))) {
        m_pAngleSlider->setAnchorPoint(CCPoint(0, 0.5f));
        m_pAngleSlider->setMinimumValue(0);
        m_pAngleSlider->setMaximumValue(kMaximumAngle);
        m_pAngleSlider->setValue(0);
        m_pAngleSlider->addTargetWithActionForControlEvents(
            this, cccontrol_selector(TransformBar::sliderValueChanged), CCControlEventValueChanged);
        m_pAngleSlider->setTouchPriority(kAngleSliderPriority);
        // Drawn at z 1, above the bar's other children.
        addChild(m_pAngleSlider, 1);
    }
    if ((m_pApplyButton =
             PictureButton("transform_apply.png", nullptr, this,
                           cccontrol_selector(TransformBar::applyTransform), kTransformControlPriority)))
        addChild(m_pApplyButton);
    if ((m_pCancelButton =
             PictureButton("transform_cancel.png", nullptr, this,
                           cccontrol_selector(TransformBar::cancelTransform), kTransformControlPriority)))
        addChild(m_pCancelButton);
}

void TransformBar::initUI(float, float height) {
    if (!m_bMade) makeChildren(height);
    // The + 1 lifts every item one point above the bar's centre, so a 40-point bar puts them at y
    // = 21.
    const float y = height / 2 + 1;
    // The offsets are added to a whole-number separator position, so the controls' x values are
    // whole points.
    const int first = static_cast<int>(getFirstSeparatorPositionX());
    if (m_pIcon) m_pIcon->setPosition(CCPoint(getToolIconPositionX(), y));
    m_pLabel->setPosition(CCPoint(static_cast<float>(first + kLabelOffset), y));
    if (m_pAngleEditBox) {
        m_pAngleEditBox->setPreferredSize(CCSize(kEditBoxWidth, height * 3 / 5));
        m_pAngleEditBox->setPosition(CCPoint(static_cast<float>(first + kEditBoxOffset), y));
    }
    if (m_pAngleSlider)
        m_pAngleSlider->setPosition(CCPoint(static_cast<float>(first + kAngleSliderOffset), y));
    if (m_pApplyButton) m_pApplyButton->setPosition(CCPoint(static_cast<float>(first + kApplyOffset), y));
    if (m_pCancelButton) m_pCancelButton->setPosition(CCPoint(static_cast<float>(first + kCancelOffset), y));
}

void TransformBar::setVisible(bool visible) {
    CIBar::setVisible(visible);
    if (m_pAngleEditBox) m_pAngleEditBox->setVisible(visible);
}

void TransformBar::showAngle() {
    // Reads back from the slider, so the box shows the clamped value and not the typed one: typing
    // 500 and then ending the edit shows "360.0".
    if (m_pAngleEditBox && m_pAngleSlider)
        m_pAngleEditBox->setText(OneDecimal(m_pAngleSlider->getValue()).c_str());
}

void TransformBar::sliderValueChanged(CCObject*, CCControlEvent) {
    if (!m_pAngleSlider) return;
    // While editBoxTextChanged drives the slider, the box is left alone so the user's text is not
    // rewritten; the preview below still runs.
    if (!m_bTyping) showAngle();
    // Previews the slider's value, already clamped, on every change, whether it comes from a drag
    // or from typing.
    if (m_pDrawView) m_pDrawView->Transform_Rotate(m_pAngleSlider->getValue(), false);
}

void TransformBar::applyTransform(CCObject*, CCControlEvent) {
    if (!m_pDrawView) return;
    m_pDrawView->Transform_Apply();
    m_bShowController = false;
    m_pDrawView->Transform_EnableShowController(true);
}

void TransformBar::cancelTransform(CCObject*, CCControlEvent) {
    if (!m_pDrawView) return;
    m_pDrawView->Transform_EnableShowController(false);
    m_pDrawView->Transform_EnableShowController(true);
}

void TransformBar::showTransfromController(CCObject* sender, CCControlEvent) {
    m_bShowController = !m_bShowController;
    // Only a CCControl sender is highlighted; any other sender, or null, still toggles the
    // controller.
    if (auto* control = dynamic_cast<CCControl*>(sender)) control->setHighlighted(m_bShowController);
    if (m_pDrawView) m_pDrawView->Transform_EnableShowController(m_bShowController);
}

void TransformBar::setUIValue(CCObject*) {
    // Setting the slider fires sliderValueChanged, which writes "0.0" into the box and previews 0
    // on the canvas.
    if (m_pAngleSlider) m_pAngleSlider->setValue(0);
}

std::optional<float> TransformBar::typedAngle(const std::string& text) {
    // The blanks skipped below are the C whitespace set: space, and tab through carriage return.
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && (*first == ' ' || (*first >= '\t' && *first <= '\r'))) ++first;
    // std::from_chars does not accept a leading plus sign, so one is skipped here: "+45" reads as
    // 45, while "++45" fails.
    if (first != last && *first == '+') ++first;
    double value = 0;
    // from_chars reads the longest number it can and ignores the rest, in any locale. "12.5deg"
    // gives 12.5, "abc" or "" fails, and "-30" gives -30, which the slider then clamps to 0.
    const auto read = std::from_chars(first, last, value);
    // Rejects values outside double's range and the "inf" and "nan" spellings that from_chars
    // accepts.
    if (read.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return static_cast<float>(value);
}

// While typing, the box keeps the text as typed (rewriting it on every keystroke would turn "7" then "5"
// into "7.05"), and the canvas previews the angle the slider keeps, never one outside its range.
void TransformBar::editBoxTextChanged(CCEditBox*, const std::string& text) {
    const std::optional<float> angle = typedAngle(text);
    if (!angle || !m_pAngleSlider) return;
    // Brackets setValue, whose value-changed action runs sliderValueChanged before the flag is
    // cleared again.
    m_bTyping = true;
    m_pAngleSlider->setValue(*angle);
    m_bTyping = false;
}

void TransformBar::editBoxEditingDidBegin(CCEditBox* editBox) {
    std::fprintf(stderr, "editBox %p DidBegin !\n", static_cast<void*>(editBox));
}

// Ending an edit replaces the typed text with the angle in effect: "7x" shows "7.0", and a text
// that never parsed shows the previous angle.
void TransformBar::editBoxEditingDidEnd(CCEditBox*) { showAngle(); }

void TransformBar::editBoxReturn(CCEditBox* editBox) {
    std::fprintf(stderr, "editBox %p was returned !\n", static_cast<void*>(editBox));
    showAngle();
}
