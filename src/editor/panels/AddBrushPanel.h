// The favourite brush selector: the row of the seven fixed favourites of the brushes bar at its top, the
// preview of the picked brush below it, and a five-tab view of brush pictures read from five word lists.
//
// - Touching a tab picture selects it (grey) and previews it; switching tabs selects and previews the
//   tab's first picture. Dragging a tab picture onto the row inserts it where it is dropped (the seventh
//   favourite drops out); dragging a favourite along the row moves it, and one dropped away from the row
//   becomes the last. Done writes the favourites file (the row first, the selected tab picture as the
//   eighth), then tells the delegate done and close.
// - Tags: tab picture tab * 100 + index (a tab takes at most 100 names); favourites 10000 + slot they
//   started in, kept while they move. A picture is "<brush>_prev.png"; a brush without one shows the
//   kit's placeholder "Icon.png".
// - Touches: the panel claims touches inside it at priority -2 and hands them on itself to the
//   favourite or tab picture under them (these sit at 0 and are reached only through the panel); the done
//   button takes its own at -10.
// - The favourites file is user data: a short or damaged file gives a short row, which works with the
//   favourites it has (an insert then adds one instead of replacing the last), and Done rewrites it
//   whole (temporary file and rename). A drag ends only if one began: a plain click changes nothing.
//
// Layout (setContentSize, W x H, b the title bar's height, B the bottom strip's height): the strip and
// the done button along the bottom, the preview W x 120 at (0, B), the tab view at (0, B + 120) up to
// 80 points below the bar, the favourites centred on y = H - b - 40, slot i at x = 30 + 40 i, 36 x 36.
// Everything is built by the first call; the root layer sizes the panel once.
//
// Ownership: create() hands the caller its one reference; the panel owns its tab view and preview.
// Thread: main only.
#pragma once

#include "editor/kit/CIPanel.h"
#include "editor/kit/CITabView.h"
#include "platform/scene/CCControl.h"

#include <array>
#include <climits>
#include <string>
#include <vector>

class ShowBrushView;

namespace cocos2d {
class CCSprite;
namespace extension {
class CCControlButton;
}
} // namespace cocos2d

// A favourite of the row: the brush's name and its button (a child of the panel).
struct BRUSH_BUTTON_ITEM {
    std::string name;
    cocos2d::extension::CCControlButton* button = nullptr;
};

class AddBrushPanel : public CIPanel {
public:
    static constexpr int kTabCount = 5;
    static constexpr int kFirstFavouriteTag = 10000;
    static constexpr int kNoSelection = INT_MAX;

    // A new panel with one reference owned by the caller (added to a parent, it is retained there).
    static AddBrushPanel* create();
    ~AddBrushPanel() override;
    AddBrushPanel(const AddBrushPanel&) = delete;
    AddBrushPanel& operator=(const AddBrushPanel&) = delete;

    // The panel's layout, then (first call only) its children, lists and favourites.
    void setContentSize(const cocos2d::CCSize& size) override;
    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchMoved(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchEnded(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchCancelled(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    // Showing the panel shows the hint arrow again and fades it out as on creation.
    int enable(bool on) override;

    // The names of the word list at `path` (white-space separated), at most 100; none when it is missing.
    static void readBrushNameFromFile(const std::string& path, std::vector<std::string>& list);
    // Fills tab `tab` (0 to 4) with the pictures of its list, in a grid that does not scroll.
    void updateTabView(int tab);

    // The tab pictures' actions: touch-down selects and previews, drag-inside starts an insert.
    void selectBrush(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void beginDragInsertBrush(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // The favourites' actions: touch-down tints it and previews it, drag-inside starts a move.
    void selectFavoriateBrush(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void beginDragMoveBrush(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // The done button's action (touch-down).
    void onDone(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);

    // The name of the selected tab picture, or nullptr when none is selected.
    const char* getSelectedBrush() const;
    // The tab view's choice: the new tab's first picture, if it has one, is selected as by a touch on it.
    void notifyTabChanged(CITabView* view, int oldTab, int newTab);

    // What tests and the window read.
    CITabView* getTabView() const;
    ShowBrushView* getBrushPreview() const { return m_pBrushPreview; }
    cocos2d::extension::CCControlButton* getDoneButton() const { return m_pDoneButton; }
    cocos2d::CCSprite* getArrowSprite() const { return m_pArrowSprite; }
    int getSelectedTag() const { return m_nSelectedTag; }
    const std::vector<std::string>& getTabBrushes(int tab) const;
    const std::vector<BRUSH_BUTTON_ITEM>& getFavourites() const { return m_vecFavourites; }
    cocos2d::extension::CCControlButton* getDragButton() const { return m_pDragButton; }
    int getDragSlot() const { return m_nDragSlot; }

private:
    class CMyITabView;
    AddBrushPanel();

    void buildChildren(const cocos2d::CCSize& size);
    void makeFavourites(float rowY);
    // A button of the brush's picture (the placeholder when it has none), `side` points square, at
    // priority 0; a favourite's also with the favourites' actions.
    cocos2d::extension::CCControlButton* makeBrushButton(const std::string& name, float side);
    cocos2d::extension::CCControlButton* makeFavouriteButton(const std::string& name, float side);
    void showHintArrow();

    // The drag: every move while a button is dragged, and its end (nothing without a drag).
    void moveingDragBrush(const cocos2d::CCPoint& point);
    void endDragMoveBrush();
    void endDragInsertBrush();
    void endDrag();
    void clearDrag();
    // Row entry i to slot `slot` (0.3 s).
    void moveEntryTo(int entry, int slot);
    // The slot a drag at x aims at: the number of slot centres left of x, at most the last slot the row
    // can take.
    int aimedSlot(float x) const;
    // The name of the favourite with this button (the dragged one included); empty when none.
    std::string favouriteName(cocos2d::CCNode* button) const;
    cocos2d::CCNode* tabPicture(int tag) const;
    int shownTab() const;
    void setTouchedButton(cocos2d::extension::CCControlButton* button);

    CMyITabView* m_pTabView = nullptr;                               // owned
    cocos2d::extension::CCControlButton* m_pTouchedButton = nullptr; // one reference while held
    cocos2d::CCSprite* m_pArrowSprite = nullptr;
    ShowBrushView* m_pBrushPreview = nullptr; // owned
    cocos2d::extension::CCControlButton* m_pDoneButton = nullptr;
    int m_nSelectedTag = kNoSelection;
    std::array<std::vector<std::string>, kTabCount> m_vecTabBrushes; // tab 0 to 4
    std::vector<BRUSH_BUTTON_ITEM> m_vecFavourites;                  // left to right, without the dragged
    std::vector<cocos2d::CCPoint> m_vecFavouriteSlots;               // all seven slot centres
    std::string m_sDragBrushName;
    cocos2d::extension::CCControlButton* m_pDragButton = nullptr;
    int m_nDragSlot = -1;
    bool m_bDragInsert = false;
};

// Stops `node`'s unfinished move (the action tagged with the node's tag) and moves it to `point` over
// `duration` seconds under that tag.
void SetPositionAnimatiaon(cocos2d::CCNode* node, float duration, const cocos2d::CCPoint& point);
