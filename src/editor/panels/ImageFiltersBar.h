// The image filter bar: the property bar of the image tool. It shows the active layer's GPU filter (the
// layer's last one) in a combo box whose button asks the root layer for the filter list, and one control
// per parameter of that filter: a slider for a float, a colour button for a packed colour (0x00BBGGRR),
// nothing for any other type.
//
// - What it shows comes from the canvas view: every "notificationSetImageFilterBar" (the root layer
//   routes it here) rebuilds the parameter controls from the dictionary {"index": registry index or -1,
//   "paramIndex<i>": CCFloat, "paramIndex<i>Red"/"Green"/"Blue": CCInteger 0 to 255}; a missing key
//   gives the catalogue's default, and an index the catalogue does not know shows as no filter.
// - What it changes goes to the canvas services: a slider's moves are previews (layerSetFilterParam
//   without commit), its release one recorded change (with commit). A colour button opens the shared
//   colour panel; the colour picked there comes back as "notificationSetImageFilterBarColorBtn"
//   {"red", "green", "blue", "paramIndex"}, tints the button and is written with commit.
// - A colour picked for a parameter that is no longer a colour (the user switched filter or layer while
//   the shared panel stayed open) is ignored: written, it would put a colour's bits into another kind of
//   value.
// - Layout (setContentSize, w x h; x0 = 60 the separator, y = h / 2 + 1): the tool's icon at (30, y);
//   the combo's background (tag 110, 164 wide) from (x0 + 15, y), its name label (tag 102) from
//   (x0 + 21, y), its button (tag 101, 25 wide) at (x0 + 166, y + 1); the container (tag 103) centred at
//   ((x0 + 179 + w) / 2, y), (w - x0 - 179) x h. In the container parameter i takes column i of width
//   d = (V - 239) / 9, V the director's visible width: label 200 + i, slider 300 + i, colour button
//   500 + i. A label ("Arial" 12) keeps within its column, clear of every control: where the name is
//   too long for that, its font is smaller (never below 6).
//
// Ownership: the bar owns its children and the bridge to the colour panel it opened last; the canvas
// services and the catalogue are not owned. Thread: main only.
#pragma once

#include "ImageFilterCatalogue.h"

#include "editor/kit/CIBar.h"
#include "platform/scene/CCControl.h"

#include <memory>

namespace cocos2d {
class CCDictionary;
}

class CanvasServices;
class MyColorPanelMac;

// Tags of the bar's children and of the parameter controls in its container (tag + parameter index).
enum tagImageFiltersBar {
    kTagImageFiltersToolIcon = 100,
    kTagImageFiltersComboButton = 101,
    kTagImageFiltersName = 102,
    kTagImageFiltersContainer = 103,
    kTagImageFiltersComboBackground = 110,
    kTagImageFiltersParamLabel = 200,
    kTagImageFiltersParamSlider = 300,
    kTagImageFiltersParamColor = 500,
};

class ImageFiltersBar : public CIBar {
public:
    // The parameter area's columns.
    static constexpr int kColumns = 9;

    // A bar without a size (the owner sizes it once); autoreleased.
    static ImageFiltersBar* create();
    ImageFiltersBar();
    ~ImageFiltersBar() override;

    // The base's background and separator, then initUI.
    void setContentSize(const cocos2d::CCSize& size) override;
    // The icon, the combo box and the container: made on the first call, placed on every call.
    void initUI(float w, float h);
    void SetView(CanvasServices* view) { m_pView = view; }
    // The catalogue to read (null: the engine's).
    void setCatalogue(const ImageFilterCatalogue* catalogue);

    // Asks for the filter list: posts "notificationOpenImageFiltersPanel" without an object.
    static void openImageFilters();
    // The combo button's action (touch up inside).
    void onComboButton(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // Removes every parameter control.
    void removeSetFiltersUI();
    // Observer of "notificationSetImageFilterBar": shows the posted filter and its values.
    void setImageFiltersBar(cocos2d::CCObject* values);
    // The sliders' action: value changed (256) previews, touch up inside or outside (32, 64) commits.
    void sliderChanged(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // The colour buttons' action: the shared colour panel for that parameter.
    void openColorPanel(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // Observer of "notificationSetImageFilterBarColorBtn": the colour picked for a colour parameter.
    void setImageFiltersBarColorBtn(cocos2d::CCObject* values);

    // The registry index shown, -1 for none.
    int getFilterIndex() const { return m_nFilterIndex; }
    cocos2d::CCNode* getContainer() const { return getChildByTag(kTagImageFiltersContainer); }
    MyColorPanelMac* getColorPanel() const { return m_pColorPanel.get(); }

private:
    void addParameterControls(int filter, const cocos2d::CCDictionary* values);
    void addSlider(int param, const UNI_VARIABLE& info, const cocos2d::CCDictionary* values, float d);
    void addColorButton(int param, const UNI_VARIABLE& info, const cocos2d::CCDictionary* values, float d);
    void fitParameterLabels(int count, float d);
    bool isColorParam(int param) const;

    std::unique_ptr<MyColorPanelMac> m_pColorPanel;
    CanvasServices* m_pView = nullptr;
    const ImageFilterCatalogue* m_pCatalogue = &ImageFilterCatalogue::engine();
    int m_nFilterIndex = -1;
};
