// The drawing tool's property bar: up to eight favourite brushes as picture buttons (the first eight names
// of the favourites file; the picture of brush "name" is "name_prev.png"), a replace button that asks the
// root layer for the favourite brush selector to replace the eighth, and the four sliders of the current
// favourite (BrushBarParts.h). Choosing a favourite makes it the canvas's brush through the brush delegate
// and restores the values last given to it during the run. The current favourite can be dragged along
// the row; 0.9 s after the drop the favourites file holds the new order, while the names, the buttons'
// tags and the current index keep the old order until refreshBrushes.
//
// The favourites file is the user's (configFavouriteBrushFile): an empty, short or damaged file shows what
// it can, and nothing here indexes past the names or the slots it holds. It is rewritten whole (a partial
// file renamed over it), so a failed write keeps the old list; a file that was not read whole (past the
// lists' bounds, or not a regular file) is never rewritten, so that nothing the bar did not read is lost.
//
// Touches: the sliders and the replace button (-12) first, then the bar (-11), which claims every touch on
// the strip and offers it itself to the favourite buttons (registered at -10, so they never see one
// directly). Ownership: every item is a child; the delegate is not owned. Thread: main only.
#pragma once

#include "BrushBarParts.h"

#include "editor/kit/CIBar.h"

#include <string>
#include <vector>

namespace cocos2d {
class CCSprite;
namespace extension {
class CCControlButton;
class CCScale9Sprite;
} // namespace extension
} // namespace cocos2d
class BrushDelegate;

class BrushesBar : public CIBar {
public:
    // A bar with the favourites file (configFavouriteBrushFile) read; autoreleased.
    static BrushesBar* create();
    BrushesBar();
    ~BrushesBar() override;

    // The base's size and pictures, then the layout for the height; the favourites' slots are those of
    // the names present now.
    void setContentSize(const cocos2d::CCSize& size) override;
    bool ccTouchBegan(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchMoved(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    void ccTouchEnded(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;
    // As an end: a favourite dragged when the touch was taken away stays where it was dropped.
    void ccTouchCancelled(cocos2d::CCTouch* touch, cocos2d::CCEvent* event) override;

    // Replaces the names with the white-space separated words of the file (none when it is missing).
    void readBrushNameFromFile(const std::string& path);
    void setBrushDelegate(BrushDelegate* delegate) { m_pBrushDelegate = delegate; }
    BrushDelegate* getBrushDelegate() const { return m_pBrushDelegate; }
    // Sends the current favourite to the delegate and restores its recorded values; nothing when the
    // current index names no favourite (an empty file).
    virtual void setCurrentBrush();
    void setSliderValueFromRecord();
    // A favourite button's action: touch up inside makes it current; drag inside starts dragging it when
    // it is the current favourite on a slot.
    void selectBrush(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // With a favourite on the eighth slot: it becomes current and "notificationActiveAddBrushPanel" is
    // posted. Nothing with fewer than eight favourites.
    void replaceBrush(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    void sliderValueChanged(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // Puts `name` in place of the current favourite (file, button, delegate, sliders); nothing when it is
    // a favourite already or no favourite is current.
    void addBrush(const std::string& name);
    // Makes the favourite buttons again from the file, on the slots laid out before (never more), and makes
    // the eighth current when there are eight, else the first.
    virtual void refreshBrushes();

    // The index of `name` among the names, or -1.
    int isBrushInVector(const std::string& name) const;
    // The slot whose centre x is within 0.1 of the button's, or -1.
    int getButtonIndex(cocos2d::CCNode* button) const;
    // The n-th visible favourite button (list order) within 0.1 of the slot's centre x, or null.
    cocos2d::extension::CCControlButton* getButtonFromPos(int slot, int n) const;
    // The drag's steps: the neighbours make way while the copy moves, and the file is written after a drop.
    void MoveBrushButtonsWhileDrag(const cocos2d::CCPoint& point);
    void DelayProcess(float dt = 0);

    int getCurrentBrush() const { return m_nCurrentBrush; }
    const std::vector<std::string>& getBrushNames() const { return m_vecBrushNames; }
    const std::vector<cocos2d::extension::CCControlButton*>& getBrushButtons() const {
        return m_vecBrushButtons;
    }
    const std::vector<cocos2d::CCPoint>& getSlotPositions() const { return m_vecSlotPositions; }
    cocos2d::extension::CCControlButton* getReplaceButton() const { return m_pReplaceButton; }
    cocos2d::extension::CCScale9Sprite* getDragSprite() const { return m_pDragSprite; }
    const BrushSliders& sliders() const { return m_sliders; }

private:
    // A favourite button of name `index` on `position`, tag `index`, with the favourites' actions.
    cocos2d::extension::CCControlButton* makeFavourite(int index, const cocos2d::CCPoint& position);
    void placeFixedItems(int buttons);
    // Removes the favourite buttons, and the touch or drag under way with them.
    void forgetButtons();
    const std::string* currentName() const;
    void finishTouch(cocos2d::CCTouch* touch, cocos2d::CCEvent* event, bool cancelled);
    void startDrag(cocos2d::extension::CCControlButton* button);
    void writeFavourites(const std::vector<std::string>& names);

    int m_nCurrentBrush = 0;
    int m_nDragFromSlot = -1;
    BrushDelegate* m_pBrushDelegate = nullptr;
    std::vector<std::string> m_vecBrushNames;
    bool m_bNamesWhole = true; // m_vecBrushNames is all the favourites file held
    std::vector<cocos2d::extension::CCControlButton*> m_vecBrushButtons; // entry i has tag i
    std::vector<cocos2d::CCPoint> m_vecSlotPositions;
    BrushSliders m_sliders;
    cocos2d::extension::CCScale9Sprite* m_pDragSprite = nullptr;
    cocos2d::extension::CCControlButton* m_pTouchedButton = nullptr;
    int m_nDragToSlot = -1;
    std::string m_sFavouriteFile;
    cocos2d::extension::CCControlButton* m_pReplaceButton = nullptr;
    cocos2d::CCSprite* m_pToolIcon = nullptr;
    cocos2d::CCSprite* m_pSeparator = nullptr;
};
