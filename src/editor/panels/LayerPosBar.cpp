// The layer position bar.
#include "LayerPosBar.h"

#include "CanvasServices.h"
#include "panel_create.h"
#include "panel_pictures.h"

#include "editor/kit/CCMyControlSlider.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCSprite.h"

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// Passed to StretchedSlider as the stretch factor of the slider's track picture.
constexpr float kAlphaTrackStretch = 1.5f;
// Slider value times this, truncated, is the alpha: 0.5 gives 127, and only a value of exactly 1
// reaches 255.
constexpr float kAlphaScale = 255.0f;
constexpr int kSwitchPriority = -10;
// In cocos2d's touch dispatch a lower priority value is offered a touch first, so the slider at
// -12 gets a touch before the switch at -10.
constexpr int kAlphaSliderPriority = -12;
// From the bar's first separator.
constexpr int kAutoSelectLabelOffset = 11;
constexpr int kSwitchOffset = 100;
constexpr int kAlphaLabelOffset = 250;
constexpr int kAlphaSliderOffset = 420;

} // namespace

LayerPosBar::~LayerPosBar() { removeAllChildren(); }

LayerPosBar* LayerPosBar::create() { return NewPanel<LayerPosBar>(); }

// Every resize lays the bar out again, and the first resize also builds the controls.
void LayerPosBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    initUI(0, size.height);
}

// The icon, switch and slider are added only when their pictures load, so later code checks each
// of them for null; the two labels are used unchecked.
void LayerPosBar::makeChildren() {
    if ((m_pIcon = CCSprite::create("tool_move.png"))) addChild(m_pIcon);
    m_pAutoSelectLabel = CCLabelTTF::create("Auto Selection", "Arial-BoldMT", 12);
    m_pAutoSelectLabel->setColor(ccc3(0, 0, 0));
    m_pAutoSelectLabel->setAnchorPoint(CCPoint(0, 0.5f));
    addChild(m_pAutoSelectLabel);
    if ((m_pAutoSelectButton =
             PictureButton("text_relief1.png", "text_relief2.png", this,
                           cccontrol_selector(LayerPosBar::checkAutoSelectLayer), kSwitchPriority))) {
        m_pAutoSelectButton->setAnchorPoint(CCPoint(0, 0.5f));
        addChild(m_pAutoSelectButton, 1);
    }
    m_pAlphaLabel = CCLabelTTF::create("Layer Alpha", "Arial", 12);
    m_pAlphaLabel->setColor(ccc3(0, 0, 0));
    addChild(m_pAlphaLabel);
    if ((m_pAlphaSlider = StretchedSlider<CCMyControlSlider>(
             "property_sliderTrack.png", "property_sliderThumb.png", kAlphaTrackStretch))) {
        m_pAlphaSlider->setMinimumValue(0);
        m_pAlphaSlider->setMaximumValue(1);
        // The slider listens for both releases as well as value changes, so sliderValueChanged can
        // send a final alpha however the drag ends.
        m_pAlphaSlider->addTargetWithActionForControlEvents(
            this, cccontrol_selector(LayerPosBar::sliderValueChanged),
            CCControlEventValueChanged | CCControlEventTouchUpInside | CCControlEventTouchUpOutside);
        m_pAlphaSlider->setTouchPriority(kAlphaSliderPriority);
        addChild(m_pAlphaSlider, 1);
    }
}

void LayerPosBar::initUI(float, float height) {
    // The auto-selection label marks that the controls exist, so later resizes only move them.
    if (!m_pAutoSelectLabel) makeChildren();
    const float y = height / 2 + 1;
    // The separator's x is cut to an int before the whole-number offsets are added, so every item
    // lands on a whole point.
    const int first = static_cast<int>(getFirstSeparatorPositionX());
    if (m_pIcon) m_pIcon->setPosition(CCPoint(getToolIconPositionX(), y));
    m_pAutoSelectLabel->setPosition(CCPoint(static_cast<float>(first + kAutoSelectLabelOffset), y));
    if (m_pAutoSelectButton)
        m_pAutoSelectButton->setPosition(CCPoint(static_cast<float>(first + kSwitchOffset), y));
    m_pAlphaLabel->setPosition(CCPoint(static_cast<float>(first + kAlphaLabelOffset), y));
    if (m_pAlphaSlider)
        m_pAlphaSlider->setPosition(CCPoint(static_cast<float>(first + kAlphaSliderOffset), y));
}

// The button took its own highlight away on touch end before this runs: the highlight set here stays
// and shows the state.
void LayerPosBar::checkAutoSelectLayer(CCObject*, CCControlEvent) {
    m_bAutoSelectLayer = !m_bAutoSelectLayer;
    if (m_pAutoSelectButton) m_pAutoSelectButton->setHighlighted(m_bAutoSelectLayer);
    if (m_pDrawView) m_pDrawView->LayerPos_EnableAutoSlectLayer(m_bAutoSelectLayer);
}

void LayerPosBar::sliderValueChanged(CCObject*, CCControlEvent event) {
    if (!m_pAlphaSlider || !m_pDrawView) return;
    // A value change is only a preview; a release marks the alpha as final for the canvas view.
    const bool final = event == CCControlEventTouchUpInside || event == CCControlEventTouchUpOutside;
    m_pDrawView->LayerPos_SetAlpha(static_cast<int>(m_pAlphaSlider->getValue() * kAlphaScale), final);
}

void LayerPosBar::refreshLayerAlpha(CCObject*) {
    if (!m_pDrawView || !m_pAlphaSlider) return;
    const int alpha = m_pDrawView->LayerPos_GetAlpha();
    // A returned 51 sets the slider to 0.2.
    if (alpha >= 0) m_pAlphaSlider->setValue(static_cast<float>(alpha) / kAlphaScale);
}
