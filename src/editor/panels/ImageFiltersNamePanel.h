// The image filter list: a floating panel with a table whose row 0 is "Null" (no filter) and whose
// other rows are the catalogue's algorithm names in registry order, read again at every reload. Touching
// a row shows it chosen (white on blue), hands its name to the canvas services (layerChangeFilter, which
// removes, selects or replaces the active layer's filter and has the filter bar show it), and 0.3 s later
// the panel leaves its parent and reloads its table, so the row is plain again when the panel is shown
// next.
//
// - The root layer shows the panel by adding it (tag 108) and hides it with enable(false); the panel
//   hides itself by leaving its parent. Whichever way it leaves the scene, a close still pending is
//   dropped (with the reload it would have done), so it cannot close the panel just after it is shown
//   again, and the mouse tracking area under the class name "ImageFiltersNamePanel" is withdrawn; it is
//   announced again whenever the panel enters the scene.
// - Layout (setContentSize, w x h; no done button): the table (tag 103) at (0, 0), w x (h - the title
//   bar's height), rows 30 high filled from the top down. A row: the background "cipanel_content.png"
//   (tag 101, the row's size, corner at (0, 0), behind) and the name label (tag 102, "Arial-BoldMT" 14,
//   from (10, 15)).
//
// Ownership: the panel owns its table and rows; the canvas services and the catalogue are not owned.
// Thread: main only.
#pragma once

#include "ImageFilterCatalogue.h"

#include "editor/kit/CIPanel.h"
#include "platform/scene/CCTableView.h"

class CanvasServices;

// Tags of the list's table and of a row's children.
enum tagImageFiltersNamePanel {
    kTagImageFiltersRowBackground = 101,
    kTagImageFiltersRowName = 102,
    kTagImageFiltersTable = 103,
};

class ImageFiltersNamePanel : public CIPanel,
                              public cocos2d::extension::CCTableViewDataSource,
                              public cocos2d::extension::CCTableViewDelegate {
public:
    static constexpr float kRowHeight = 30;
    // Seconds from a choice to the close.
    static constexpr float kCloseDelay = 0.3f;
    static constexpr const char* kClassName = "ImageFiltersNamePanel";

    // A panel without a size (the owner sizes it once); autoreleased.
    static ImageFiltersNamePanel* create();
    ImageFiltersNamePanel();
    ~ImageFiltersNamePanel() override;

    // The base's layout, the done button removed, then initUI.
    void setContentSize(const cocos2d::CCSize& size) override;
    // The table: made and loaded on the first call, sized on every call.
    void initUI(float w, float h);
    void SetView(CanvasServices* view) { m_pView = view; }
    // The catalogue to list (null: the engine's); the table is reloaded.
    void setCatalogue(const ImageFilterCatalogue* catalogue);

    cocos2d::CCSize cellSizeForTable(cocos2d::extension::CCTableView* table) override;
    cocos2d::extension::CCTableViewCell* tableCellAtIndex(cocos2d::extension::CCTableView* table,
                                                          unsigned idx) override;
    unsigned numberOfCellsInTableView(cocos2d::extension::CCTableView* table) override;
    void tableCellTouched(cocos2d::extension::CCTableView* table,
                          cocos2d::extension::CCTableViewCell* cell) override;
    void tableCellHighlight(cocos2d::extension::CCTableView* table,
                            cocos2d::extension::CCTableViewCell* cell) override;
    void tableCellUnhighlight(cocos2d::extension::CCTableView* table,
                              cocos2d::extension::CCTableViewCell* cell) override;
    void scrollViewDidScroll(cocos2d::extension::CCScrollView*) override {}
    void scrollViewDidZoom(cocos2d::extension::CCScrollView*) override {}

    // Leaves the parent (without clean-up) and reloads the table.
    void closeAndReloadImageFilterPanel();
    void onEnter() override;
    void onExit() override;

    cocos2d::extension::CCTableView* getTableView() const { return m_pTableView; }
    // Whether a choice's close is still to come.
    bool isClosePending() const;

private:
    void closeLater(float elapsed);
    static void paintRow(cocos2d::extension::CCTableViewCell* cell, bool chosen);

    cocos2d::extension::CCTableView* m_pTableView = nullptr; // a child
    CanvasServices* m_pView = nullptr;
    const ImageFilterCatalogue* m_pCatalogue = &ImageFilterCatalogue::engine();
};
