// The layer panel: the document's layers as a reorderable list, a fixed "Background" row with a thumbnail
// of the canvas background, and a bottom strip with the add, delete and clear buttons.
//
// - The list is a CITableView whose rows, touches and drops are the canvas services' (one row per layer,
//   the top layer first). The panel reloads it on "notificationTableViewReload" and keeps the offset
//   sensible: rows shorter than the view hang from its top, a list that overflows stays inside its
//   limits, and after an addition ("notificationTableViewAddLayer", or the add button) it scrolls one row
//   so that the new row stays in view. Row heights in that arithmetic are kRowHeight.
// - Touching the background row (the fixed rectangle kBackgroundRowRect of the panel) posts
//   "notificationBackgroundPanelOpen".
// - setBackgroundCell shows a thumbnail of the background picture inside a box of (69 t / 45 - 2) x (t - 2)
//   points, t = the background row's height - 10, never enlarged, each side at least 1 point.
// - Layout (W x H panel, cw x ch rows, b title bar): list W x (H - 25 - ch - b) at (0, ch + 25); background
//   row at (0, 25); strip (0, 0, W, 25) with clear at (25, 12), add at (W - 55, 12), delete at (W - 25, 12).
//
// Ownership: the panel owns its table (one reference besides the child's) and its children; the services
// are not owned and outlive the panel. It observes its two names from construction to destruction.
// Thread: main only.
#pragma once

#include "editor/kit/CIPanel.h"
#include "platform/scene/CCControl.h"

class CanvasServices;
class CITableView;

namespace cocos2d {
class CCSprite;
namespace extension {
class CCControlButton;
}
} // namespace cocos2d

class LayerPanel : public CIPanel {
public:
    static constexpr float kRowHeight = 50;
    static constexpr float kBottomBarHeight = 25;
    // The background row's touch rectangle, in the panel's node space.
    static inline const cocos2d::CCRect kBackgroundRowRect{0, 25, 200, 50};

    // Builds the panel at once: `size` the panel's, `cellSize` each row's (also the background row's).
    LayerPanel(const cocos2d::CCSize& size, const cocos2d::CCSize& cellSize, CanvasServices* drawView);
    ~LayerPanel() override;
    // A new panel, autoreleased.
    static LayerPanel* create(const cocos2d::CCSize& size, const cocos2d::CCSize& cellSize,
                              CanvasServices* drawView);

    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;

    // Observer of "notificationTableViewReload": reloads the rows and corrects the offset.
    void tableViewReload(cocos2d::CCObject* object = nullptr);
    // Observer of "notificationTableViewAddLayer": the next reload scrolls one row.
    void setTableViewAddLayer(cocos2d::CCObject* object = nullptr);
    // The buttons' actions: the services' addLayer and deleteLayer, the bridge's clearLayer.
    void onAddLayer(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onDeleteLayer(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void onClearLayer(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // Posts "notificationBackgroundPanelOpen" (no button carries it).
    void onSetBackGround(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // Observer of "notificationSetBackgroundCell" (a CCString: a file path when it holds a "/", else a
    // resource name; "null" for no background): the thumbnail of that picture. A picture that cannot be
    // read leaves the row as it was.
    virtual void setBackgroundCell(cocos2d::CCObject* name);
    // Observer of "notificationTableViewReloadCell" (a CCInteger row): that row again, when it is shown.
    virtual void updateCell(cocos2d::CCObject* index);
    // The list's offset by -3 dy, within its limits, at once; dx is not used.
    virtual void scrollWheel(float dx, float dy);

    // The thumbnail's size for a picture of iw x ih in a background row of height `rowHeight`.
    static cocos2d::CCSize thumbnailSize(int iw, int ih, float rowHeight);

    CITableView* getTableView() const { return m_pTableView; }
    cocos2d::CCLayer* getBackgroundCell() const { return m_pBackgroundCell; }
    cocos2d::CCLayer* getBottomBar() const { return m_pBottomBar; }
    cocos2d::extension::CCControlButton* getAddButton() const { return m_pAddButton; }
    cocos2d::extension::CCControlButton* getDeleteButton() const { return m_pDeleteButton; }
    cocos2d::extension::CCControlButton* getClearButton() const { return m_pClearButton; }
    cocos2d::CCSprite* getBackgroundThumb() const { return m_pBackgroundThumb; }
    bool isLayerAdded() const { return m_bLayerAdded; }

private:
    void layOut(const cocos2d::CCSize& size, const cocos2d::CCSize& cellSize);
    void makeBackgroundCell(const cocos2d::CCSize& cellSize);
    void makeBottomBar(float width);
    cocos2d::extension::CCControlButton* makeButton(const char* picture, const cocos2d::CCPoint& centre,
                                                    const char* tooltip,
                                                    cocos2d::extension::SEL_CCControlHandler action);

    CanvasServices* m_pDrawView = nullptr;
    CITableView* m_pTableView = nullptr;
    cocos2d::CCLayer* m_pBackgroundCell = nullptr;
    cocos2d::CCLayer* m_pBottomBar = nullptr;
    cocos2d::extension::CCControlButton* m_pAddButton = nullptr;
    cocos2d::extension::CCControlButton* m_pDeleteButton = nullptr;
    cocos2d::extension::CCControlButton* m_pClearButton = nullptr;
    cocos2d::CCSprite* m_pBackgroundThumb = nullptr;
    cocos2d::CCSize m_sizeCell;
    float m_fThumbHeight = 0;
    bool m_bLayerAdded = false;
};
