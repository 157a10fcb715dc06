// The tool panel: a narrow panel with one column of ten picture buttons, one per tool. A press shows the
// tool as the current one (its highlighted picture; every other tool normal) and tells the editor which
// property bar to show and which tool state to enter, with a fixed sequence of notifications (no objects)
// that the root layer observes; the bar's notification comes before the state's. Play posts its own and
// then tells the application the state "kDaubworkStatePlay"; it changes no highlight.
//
// - Slots from the bottom: 0 play, 1 canvas zoom, 2 image, 3 text, 4 pick colour, 5 eraser, 6 brush,
//   7 transform, 8 move, 9 selection. kTools gives each slot's pictures, tooltip and posts.
// - Layout (setContentSize, W x H, b the title bar's height; no done button): buttons s x s with
//   s = W - 10, centred at x = s / 2 + 5; with the gap g = (H - 10 s - 4 - b) / 13 their centres are
//   play 0.5 s + g, canvas zoom 1.5 s + 3 g + 2, image 2.5 s + 4 g + 2, text 3.5 s + 5 g + 2, pick colour
//   4.5 s + 7 g + 4, eraser 5.5 s + 8 g + 4, brush 6.5 s + 9 g + 4, transform 7.5 s + 10 g + 4, move
//   8.5 s + 11 g + 4, selection 9.5 s + 12 g + 4; two separators s x 2 in the gaps at y = s + 2 g + 1 and
//   4 s + 6 g + 3. Children are made by the first layout and placed by every one.
// - The root layer presses tools from code (toolBrush, ...): the same as a touch on the button.
//
// Ownership: the panel owns its buttons and separators (children). Thread: main only.
#pragma once

#include "editor/kit/CIPanel.h"
#include "platform/scene/CCControl.h"

#include <array>

namespace cocos2d {
class CCSprite;
namespace extension {
class CCControlButton;
}
} // namespace cocos2d

class ToolPanel : public CIPanel {
public:
    enum ToolSlot {
        kToolPlay,
        kToolCanvasZoom,
        kToolImage,
        kToolText,
        kToolPickColor,
        kToolEraser,
        kToolBrush,
        kToolTransform,
        kToolMove,
        kToolSelection,
        kToolCount
    };
    // What each slot's button shows and posts.
    struct Tool {
        const char* picture;
        const char* highlightedPicture; // null: the normal picture stays
        const char* tooltip;
        std::array<const char*, 3> posts; // in order; null ends the list
    };
    static const std::array<Tool, kToolCount> kTools;

    ToolPanel();
    ~ToolPanel() override;
    // A new panel, autoreleased; its owner sizes it (setContentSize) once.
    static ToolPanel* create();

    void setContentSize(const cocos2d::CCSize& size) override;

    // The buttons' actions (touch up inside).
    void onPlay(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onCanvasZoom(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onImage(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onText(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onPickColor(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onEraser(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onBrush(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onTransform(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onLayerPos(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onSelection(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // Posts "notificationStateLayerZoom"; no button carries it.
    void onLayerZoom(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // Every tool button back to normal.
    void recoveryButtonStateNormal();

    // Presses of the tools' buttons from code.
    void toolSelection();
    void toolBrush();
    void toolEraser();
    void toolText();
    void toolImage();
    void toolPlay();
    void toolPickColor();
    void toolCanvasZoom();

    // The button of a slot (null before the first layout or for a slot out of range).
    cocos2d::extension::CCControlButton* getToolButton(int slot) const;
    cocos2d::CCSprite* getSeparator(int index) const { return index == 0 ? m_pSeparator1 : m_pSeparator2; }

private:
    void makeChildren();
    // Highlights the slot's button alone (not for play), then posts the slot's sequence.
    void choose(int slot);
    cocos2d::extension::CCControlButton*& buttonOf(int slot);

    cocos2d::extension::CCControlButton* m_pSelectionButton = nullptr;
    cocos2d::extension::CCControlButton* m_pMoveButton = nullptr;
    cocos2d::extension::CCControlButton* m_pTransformButton = nullptr;
    cocos2d::extension::CCControlButton* m_pBrushButton = nullptr;
    cocos2d::extension::CCControlButton* m_pEraserButton = nullptr;
    cocos2d::extension::CCControlButton* m_pPickColorButton = nullptr;
    cocos2d::extension::CCControlButton* m_pTextButton = nullptr;
    cocos2d::extension::CCControlButton* m_pImageButton = nullptr;
    cocos2d::extension::CCControlButton* m_pCanvasZoomButton = nullptr;
    cocos2d::extension::CCControlButton* m_pPlayButton = nullptr;
    cocos2d::CCSprite* m_pSeparator1 = nullptr;
    cocos2d::CCSprite* m_pSeparator2 = nullptr;
    bool m_bMade = false;
};
