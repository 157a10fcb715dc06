// The painting editor's colour panel: a colour picker, a swatch of the current drawing colour and a row
// of seven custom colour slots that "Add custom color" fills and a touch picks from.
//
// - The current colour is three ints 0 to 255. Every change the picker reports becomes the current
//   colour, shows in the swatch and is announced with "notificationColorPickerValueChanged" (no object;
//   the root layer reads getRGBColor). A colour set from outside goes through the picker, which reports
//   it back (at least twice), so the current colour is always what the picker shows.
// - Adding writes the current colour into slot "next" and makes it the active slot; "next" then moves
//   on, from slot 6 back to 0. Touching a slot makes it active, loads its colour and makes the next
//   addition overwrite it. Custom colours live in memory only and start white.
// - Layout (setContentSize, W x H, b the title bar's height; no done button): the bottom strip (0, 0,
//   W, 60) holds the add button (20 x 20 centred at (W - 20, 12), priority -10, tooltip "Add custom
//   color"), the slots (20 x 20, slot i's corner at (20 i + (i + 1) g, 30), g = (W - 140) / 8) over
//   "colorpanel_bottom.png" (W x 25 centred at (W / 2, 12)); "colorpanel_separator.png" across at
//   y = 55; the picker at (0, 60), W x (H - b - 90); the swatch centred at (W / 2, H - b - 15) in its
//   frame. Children are made by the first layout and placed by every one.
//
// Ownership: the panel owns its picker and its children; it observes the slots' touches
// ("notificationColorItemActive") from its construction to its end, answering its own slots only.
// Thread: main only.
#pragma once

#include "editor/kit/CIColorPickerDelegate.h"
#include "editor/kit/CIPanel.h"
#include "platform/scene/CCControl.h"

#include <vector>

class CIColorItem;
class CIColorPicker;

namespace cocos2d {
class CCSprite;
namespace extension {
class CCControlButton;
}
} // namespace cocos2d

class ColorPanel : public CIPanel, public CIColorPickerDelegate {
public:
    static constexpr int kCustomColorCount = 7;

    ColorPanel();
    ~ColorPanel() override;

    void setContentSize(const cocos2d::CCSize& size) override;
    void colorPickerValueChanged(int r, int g, int b) override;

    // The current colour, each channel 0 to 255.
    void getRGBColor(int& r, int& g, int& b) const;
    // Makes (r, g, b) the current colour, through the picker.
    void setRGBColor(int r, int g, int b);
    // The observer of the slots' touches: the touched slot becomes active and its colour current.
    void activeColorItem(cocos2d::CCObject* item);
    // The add button's action: the current colour into the next slot.
    void onColorConfig(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);

    CIColorPicker* getColorPicker() const { return m_pColorPicker; }
    CIColorItem* getColorItem(int index) const;
    cocos2d::extension::CCControlButton* getAddColorButton() const { return m_pAddColorButton; }
    cocos2d::CCSprite* getCurrentColorSprite() const { return m_pCurrentColorSprite; }
    int getNextCustomColor() const { return m_nNextCustomColor; }
    int getActiveCustomColor() const { return m_nActiveCustomColor; }

private:
    void makeChildren();

    cocos2d::CCLayer* m_pCustomColorLayer = nullptr;
    cocos2d::CCSprite* m_pCurrentColorSprite = nullptr;
    cocos2d::CCSprite* m_pCurrentColorFrame = nullptr;
    cocos2d::CCSprite* m_pSeparator = nullptr;
    cocos2d::CCSprite* m_pBottom = nullptr;
    CIColorPicker* m_pColorPicker = nullptr;
    int m_nRed = 0;
    int m_nGreen = 0;
    int m_nBlue = 0;
    std::vector<CIColorItem*> m_vecColorItems;
    cocos2d::extension::CCControlButton* m_pAddColorButton = nullptr;
    int m_nNextCustomColor = 0;
    int m_nActiveCustomColor = 0;
};
