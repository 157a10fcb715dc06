// The tool panel.
#include "ToolPanel.h"

#include "panel_create.h"
#include "panel_pictures.h"

#include "editor/host/bridge.h"
#include "editor/host/editor_notifications.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCSprite.h"

using namespace cocos2d;
using namespace cocos2d::extension;

// The image tool announces its bar both before and after its state; observers may count on either.
const std::array<ToolPanel::Tool, ToolPanel::kToolCount> ToolPanel::kTools = {{
    {"tool_play.png", nullptr, "Playback", {kNotificationPlay, kNotificationBarPlayAppear, nullptr}},
    {"tool_canvaszoom.png",
     "tool_canvaszoom_selected.png",
     "Zoom & Pan",
     {kNotificationBarZoomAppear, kNotificationStateCanvasZoom, nullptr}},
    {"tool_image.png",
     "tool_image_selected.png",
     "Effect",
     {kNotificationBarImageAppear, kNotificationStateImage, kNotificationBarImageAppear}},
    {"tool_text.png",
     "tool_text_selected.png",
     "Text",
     {kNotificationBarTextAppear, kNotificationStateText, nullptr}},
    {"tool_pickcolor.png",
     "tool_pickcolor_selected.png",
     "Pick Color",
     {kNotificationStatePickColor, nullptr, nullptr}},
    {"tool_eraser.png",
     "tool_eraser_selected.png",
     "Eraser",
     {kNotificationBarEraserAppear, kNotificationStateEraser, nullptr}},
    {"tool_brush.png",
     "tool_brush_selected.png",
     "Brush Painting",
     {kNotificationBarBrushAppear, kNotificationStateDraw, nullptr}},
    {"tool_transform.png",
     "tool_transform_selected.png",
     "Transform layer",
     {kNotificationBarTransformAppear, kNotificationStateTransformLayer, nullptr}},
    {"tool_move.png",
     "tool_move_selected.png",
     "Move layer",
     {kNotificationBarLayerPosAppear, kNotificationStateLayerPos, nullptr}},
    {"tool_selection.png",
     "tool_selection_selected.png",
     "Selection",
     {kNotificationStateSelection, nullptr, nullptr}},
}};

namespace {

constexpr const char* kSeparatorPicture = "tool_separator.png";
// The touch priority of every tool button; a lower value takes touches earlier.
constexpr int kToolButtonPriority = -10;

using Action = void (ToolPanel::*)(CCObject*, CCControlEvent);
// In slot order.
constexpr Action kActions[ToolPanel::kToolCount] = {
    &ToolPanel::onPlay,      &ToolPanel::onCanvasZoom, &ToolPanel::onImage, &ToolPanel::onText,
    &ToolPanel::onPickColor, &ToolPanel::onEraser,     &ToolPanel::onBrush, &ToolPanel::onTransform,
    &ToolPanel::onLayerPos,  &ToolPanel::onSelection,
};

// Posts a notification with no object attached.
void post(const char* name) { CCNotificationCenter::sharedNotificationCenter()->postNotification(name); }

} // namespace

ToolPanel::ToolPanel() { setClassName("ToolPanel"); }

ToolPanel::~ToolPanel() { removeAllChildren(); }

// Built through NewPanel; the buttons are made only by the first setContentSize.
ToolPanel* ToolPanel::create() { return NewPanel<ToolPanel>(); }

CCControlButton*& ToolPanel::buttonOf(int slot) {
    // The member fields' addresses in slot order, which differs from the order the members are
    // declared in; the returned reference lets makeChildren store each new button in its field.
    CCControlButton** buttons[kToolCount] = {
        &m_pPlayButton,   &m_pCanvasZoomButton, &m_pImageButton,     &m_pTextButton, &m_pPickColorButton,
        &m_pEraserButton, &m_pBrushButton,      &m_pTransformButton, &m_pMoveButton, &m_pSelectionButton,
    };
    // There is no range check here: getToolButton is the only caller that takes an outside slot,
    // and it checks first.
    return *buttons[slot];
}

CCControlButton* ToolPanel::getToolButton(int slot) const {
    if (slot < 0 || slot >= kToolCount) return nullptr;
    // buttonOf returns a writable reference, hence the const_cast; the lookup itself changes
    // nothing.
    return const_cast<ToolPanel*>(this)->buttonOf(slot);
}

void ToolPanel::makeChildren() {
    for (int slot = 0; slot < kToolCount; ++slot) {
        const Tool& tool = kTools[slot];
        // Each button gets its slot's pictures and the action at the same index of kActions, cast
        // to the control handler type.
        CCControlButton* button =
            PictureButton(tool.picture, tool.highlightedPicture, this,
                          static_cast<SEL_CCControlHandler>(kActions[slot]), kToolButtonPriority);
        // The button is stored even when it is null, so a picture that fails to load leaves the
        // slot empty and every later loop skips it.
        buttonOf(slot) = button;
        if (!button) continue;
        addChild(button, 1);
        addToolTip(button, tool.tooltip);
    }
    // A separator picture that fails to load leaves its pointer null, and layout skips it.
    if ((m_pSeparator1 = CCSprite::create(kSeparatorPicture))) addChild(m_pSeparator1, 1);
    if ((m_pSeparator2 = CCSprite::create(kSeparatorPicture))) addChild(m_pSeparator2, 1);
    // Set even when some children failed, so a later resize never makes a second set.
    m_bMade = true;
}

void ToolPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    removeButtonDone();
    if (!m_bMade) makeChildren();
    // With W = 50, H = 600 and b = 27: s = 40 and g = (600 - 400 - 4 - 27) / 13 = 13. The ten
    // buttons, thirteen gaps, the two 2 point separators and the title bar add up to H.
    const float s = size.width - 10, g = (size.height - 10 * s - 4 - getPanelBarHeight()) / 13;
    // Buttons have a 5 point margin on each side: W = 50 gives x = 25.
    const float x = s / 2 + 5;
    // Bottom to top: play, then a separator; canvas zoom, image and text; a separator; the other six.
    const float centres[kToolCount] = {
        0.5f * s + g,          1.5f * s + 3 * g + 2,  2.5f * s + 4 * g + 2, 3.5f * s + 5 * g + 2,
        4.5f * s + 7 * g + 4,  5.5f * s + 8 * g + 4,  6.5f * s + 9 * g + 4, 7.5f * s + 10 * g + 4,
        8.5f * s + 11 * g + 4, 9.5f * s + 12 * g + 4,
    };
    for (int slot = 0; slot < kToolCount; ++slot) {
        CCControlButton* button = buttonOf(slot);
        if (!button) continue;
        // Every layout resizes the buttons to s x s, so a new width resizes them too.
        button->setPreferredSize(CCSize(s, s));
        button->setPosition(CCPoint(x, centres[slot]));
    }
    // Each separator sits in the middle of a double gap: with s = 40 and g = 13, the first is at y
    // = 67, between play's top (53) and canvas zoom's bottom (81).
    const float separators[2] = {s + 2 * g + 1, 4 * s + 6 * g + 3};
    CCSprite* sprites[2] = {m_pSeparator1, m_pSeparator2};
    for (int i = 0; i < 2; ++i) {
        if (!sprites[i]) continue;
        const CCSize own = sprites[i]->getContentSize();
        // Scales the picture to s wide and 2 points tall; a picture of zero size gets scale 0
        // instead of a division by zero.
        sprites[i]->setScaleX(own.width > 0 ? s / own.width : 0.0f);
        sprites[i]->setScaleY(own.height > 0 ? 2 / own.height : 0.0f);
        sprites[i]->setPosition(CCPoint(x, separators[i]));
    }
}

// Slots whose button failed to load are skipped.
void ToolPanel::recoveryButtonStateNormal() {
    for (int slot = 0; slot < kToolCount; ++slot)
        if (CCControlButton* button = buttonOf(slot)) button->setHighlighted(false);
}

// The button has taken its own highlight away on touch end before its action runs: the highlight set
// here stays.
void ToolPanel::choose(int slot) {
    // Play leaves every highlight as it was, so the tool in use stays shown.
    if (slot != kToolPlay) {
        recoveryButtonStateNormal();
        if (CCControlButton* button = buttonOf(slot)) button->setHighlighted(true);
    }
    // A null entry is skipped rather than ending the list: the image tool posts its bar, its state
    // and its bar again.
    for (const char* name : kTools[slot].posts)
        if (name) post(name);
    // The application state is set after play's posts.
    if (slot == kToolPlay) setDaubworkState("kDaubworkStatePlay");
}

void ToolPanel::onPlay(CCObject*, CCControlEvent) { choose(kToolPlay); }
void ToolPanel::onCanvasZoom(CCObject*, CCControlEvent) { choose(kToolCanvasZoom); }
void ToolPanel::onImage(CCObject*, CCControlEvent) { choose(kToolImage); }
void ToolPanel::onText(CCObject*, CCControlEvent) { choose(kToolText); }
void ToolPanel::onPickColor(CCObject*, CCControlEvent) { choose(kToolPickColor); }
void ToolPanel::onEraser(CCObject*, CCControlEvent) { choose(kToolEraser); }
void ToolPanel::onBrush(CCObject*, CCControlEvent) { choose(kToolBrush); }
void ToolPanel::onTransform(CCObject*, CCControlEvent) { choose(kToolTransform); }
void ToolPanel::onLayerPos(CCObject*, CCControlEvent) { choose(kToolMove); }
void ToolPanel::onSelection(CCObject*, CCControlEvent) { choose(kToolSelection); }
// Posts the layer zoom state alone: no highlight changes and no bar notification.
void ToolPanel::onLayerZoom(CCObject*, CCControlEvent) { post(kNotificationStateLayerZoom); }

// Each code press passes the slot's member button as the sender, which the actions ignore, so it
// runs the same path as a touch.
void ToolPanel::toolSelection() { onSelection(m_pSelectionButton, CCControlEventTouchUpInside); }
void ToolPanel::toolBrush() { onBrush(m_pBrushButton, CCControlEventTouchUpInside); }
void ToolPanel::toolEraser() { onEraser(m_pEraserButton, CCControlEventTouchUpInside); }
void ToolPanel::toolText() { onText(m_pTextButton, CCControlEventTouchUpInside); }
void ToolPanel::toolImage() { onImage(m_pImageButton, CCControlEventTouchUpInside); }
void ToolPanel::toolPlay() { onPlay(m_pPlayButton, CCControlEventTouchUpInside); }
void ToolPanel::toolPickColor() { onPickColor(m_pPickColorButton, CCControlEventTouchUpInside); }
void ToolPanel::toolCanvasZoom() { onCanvasZoom(m_pCanvasZoomButton, CCControlEventTouchUpInside); }
