// The background panel: a scrolling grid of picture buttons, one per name of the word list
// "backgroundConfig.txt" (the first clears the canvas background, each other makes its picture, the name
// followed by ".png", the tiled background), and a bottom bar with an import button, the background's
// zoom slider (0.2 to 5) and its percentage.
//
// - The list is read by the first layout. A damaged, empty or missing list is a normal case: the grid
//   shows the names it could read (words that cannot name a picture are skipped, at most kMaxNames), and
//   a name whose picture is missing keeps its place on a blank button.
// - Layout (W x H panel, b title bar): c = max(1, int((W - 16) / 76)) columns, r = ceil(n / c) rows, grid
//   W x G with G = 76 r + 16; button i (tag i + 1), 60 x 60, centred at (76 (i mod c) + 46,
//   G - (76 (i div c) + 46)); the scroll view (tag kScrollViewTag) W x (H - b - 35) at (0, 36) showing
//   the first row at the top; the bottom bar W x 35 at (0, 0) (a selected button: a shield at -10) with
//   the import button centred at (W - 40, 17), the label at (40, 17) and the slider at (150, 17).
// - Only the grid buttons inside the scroll view's visible area are enabled, so buttons scrolled out of
//   sight neither react nor take touches.
// - The slider's value goes to the canvas services as a preview while it moves and with commit when the
//   touch ends; the label then reads "%d%%" of the value.
//
// Ownership: the panel owns its children; the services are not owned (set with setView). Thread: main
// only.
#pragma once

#include "editor/kit/CIPanel.h"
#include "platform/scene/CCControl.h"
#include "platform/scene/CCScrollView.h"

#include <string>
#include <vector>

class CanvasServices;
class CCMyControlSlider;
class CIScrollView;

namespace cocos2d {
class CCLabelTTF;
namespace extension {
class CCControlButton;
}
} // namespace cocos2d

class BackgroundPanel : public CIPanel, public cocos2d::extension::CCScrollViewDelegate {
public:
    static constexpr int kScrollViewTag = 1000;
    static constexpr float kBottomBarHeight = 35;
    // A list longer than this is cut: the rest is not read.
    static constexpr size_t kMaxNames = 256;
    static constexpr const char* kConfigFile = "backgroundConfig.txt";

    BackgroundPanel();
    ~BackgroundPanel() override;
    // A new panel without a layout, autoreleased: the owner sets its style, size and view.
    static BackgroundPanel* create();

    // The first call reads the list and makes the children; every call places them.
    void setContentSize(const cocos2d::CCSize& size) override;
    void scrollViewDidScroll(cocos2d::extension::CCScrollView* view) override;
    void scrollViewDidZoom(cocos2d::extension::CCScrollView*) override {}

    // The canvas services; set before the first layout, which shows their ratio on the slider.
    void setView(CanvasServices* drawView);
    // The picture last picked from the grid ("<name>.png"), "" before the first.
    const char* getCurrentBackgroundImageName() const { return m_sCurrentImageName.c_str(); }
    // Appends the file's names (see above) to the list.
    void readBackgroundImageNameFromFile(const std::string& path);
    const std::vector<std::string>& getImageNames() const { return m_vecImageNames; }

    // The grid buttons' action: tag 1 clears the background, tag k picks name k - 1's picture.
    void onBackgroundBtn(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // The bridge's importBackgroundImage.
    void onImportImage(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // No background (no button carries it).
    void onClearBg(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // The slider's action: value changed is a preview, touch up inside or outside commits.
    void sliderValueChanged(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event);
    // The slider (clamped to its range, which fires its action) and label; below 0 the ratio is read
    // from the services (nothing without them).
    virtual void setZoomRatio(float ratio);
    // The grid's offset by -3 dy, within its limits, at once, and the scroll bar after it.
    virtual void scrollWheel(float dx, float dy);

    // The grid's columns for a panel `width` wide: at least one.
    static int columnsFor(float width);

    CIScrollView* getScrollView() const { return m_pScrollView; }
    // The grid button of `tag` (1 to n), or nullptr.
    cocos2d::extension::CCControlButton* getGridButton(int tag) const;
    cocos2d::extension::CCControlButton* getBottomBar() const { return m_pBottomBar; }
    cocos2d::extension::CCControlButton* getImportButton() const { return m_pImportButton; }
    cocos2d::CCLabelTTF* getZoomLabel() const { return m_pZoomLabel; }
    CCMyControlSlider* getZoomSlider() const { return m_pZoomSlider; }

private:
    void makeChildren();
    void makeGrid();
    void makeBottomBar();
    void place(const cocos2d::CCSize& size);
    void showZoom(float value);

    std::string m_sCurrentImageName; // a string: a picked name has no length limit to overflow
    std::vector<std::string> m_vecImageNames;
    CanvasServices* m_pDrawView = nullptr;
    cocos2d::CCLabelTTF* m_pZoomLabel = nullptr;
    CCMyControlSlider* m_pZoomSlider = nullptr;
    CIScrollView* m_pScrollView = nullptr;
    cocos2d::CCLayer* m_pGrid = nullptr;
    std::vector<cocos2d::extension::CCControlButton*> m_vecButtons; // children of the grid
    cocos2d::extension::CCControlButton* m_pBottomBar = nullptr;
    cocos2d::extension::CCControlButton* m_pImportButton = nullptr;
};
