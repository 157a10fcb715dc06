// The background panel.
#include "BackgroundPanel.h"

#include "BrushLists.h"
#include "CanvasServices.h"
#include "WheelScroll.h"

#include "editor/host/bridge.h"
#include "editor/kit/CCMyControlSlider.h"
#include "editor/kit/CIScrollView.h"
#include "editor/kit/kit_pictures.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCFileUtils.h"
#include "platform/scene/CCLabelTTF.h"

#include <cmath>
#include <cstdio>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// Cells are 76 points apart, and a 60-point button centred 46 points in leaves the 16-point margin
// that columnsFor subtracts and that place adds to the grid's height.
constexpr float kGridStep = 76;
constexpr float kGridMargin = 16;
constexpr float kButtonSide = 60;
// The scroll view starts just above the 35-point bottom strip, and the bar's controls are centred
// on y = 17 inside that strip.
constexpr float kScrollViewY = 36;
constexpr float kBarMiddleY = 17;
// A lower priority value is served first, so the bar's controls at -10 take touches before the
// grid buttons at -1 that may scroll beneath them.
constexpr int kGridPriority = -1;
constexpr int kBarPriority = -10;
constexpr float kMinimumRatio = 0.2f, kMaximumRatio = 5;
// What a grid button shows when its name's picture is missing: the panel's plain backdrop.
constexpr const char* kMissingPicture = "cipanel_content.png";

// Returns nullptr when no nine-slice could be made from the picture, so every caller checks the
// result before using it.
CCControlButton* ButtonOf(const char* picture) {
    CCScale9Sprite* background = WholePictureNineSlice(picture);
    return background ? CCControlButton::create(background) : nullptr;
}

// The value is truncated, not rounded: 0.256 gives "25%", 1 gives "100%"; "%%" prints the sign
// itself.
std::string Percent(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(value * 100));
    return text;
}

} // namespace

BackgroundPanel::BackgroundPanel() { setClassName("BackgroundPanel"); }

BackgroundPanel::~BackgroundPanel() { removeAllChildren(); }

BackgroundPanel* BackgroundPanel::create() {
    auto* panel = new BackgroundPanel;
    panel->autorelease();
    return panel;
}

// For example, width 320 gives (320 - 16) / 76 = 4 columns, and width 50 gives 0, which is raised
// to 1.
int BackgroundPanel::columnsFor(float width) {
    // Narrower than one column and its margins, the grid still has a column (rather than none to divide by).
    return std::max(1, static_cast<int>((width - kGridMargin) / kGridStep));
}

// Tag k is read as the k-th button made; any tag outside 1 to the number of buttons gives nullptr.
CCControlButton* BackgroundPanel::getGridButton(int tag) const {
    return tag >= 1 && tag <= static_cast<int>(m_vecButtons.size()) ? m_vecButtons[tag - 1] : nullptr;
}

void BackgroundPanel::readBackgroundImageNameFromFile(const std::string& path) {
    // A background name is a picture's name without ".png", kept to the rules of a brush name (no folder
    // separator, no control character, a bounded length).
    const size_t room = kMaxNames > m_vecImageNames.size() ? kMaxNames - m_vecImageNames.size() : 0;
    for (std::string& name : brush_lists::readBrushNames(path, room))
        m_vecImageNames.push_back(std::move(name));
}

// The grid doubles as the built-once marker, so the children are made on the first call, while
// every call re-places them for the new size.
void BackgroundPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    removeButtonDone();
    if (!m_pGrid) makeChildren();
    place(size);
}

void BackgroundPanel::makeChildren() {
    // The list is read first because the grid makes one button per name, and the ratio is shown
    // last because it needs the slider.
    readBackgroundImageNameFromFile(CCFileUtils::sharedFileUtils()->fullPathForFilename(kConfigFile));
    makeGrid();
    makeBottomBar();
    if (m_pDrawView) setZoomRatio(m_pDrawView->getBackgroundRatio());
}

void BackgroundPanel::makeGrid() {
    m_pGrid = CCLayer::create();
    m_pGrid->setAnchorPoint(CCPointZero);
    for (size_t i = 0; i < m_vecImageNames.size(); ++i) {
        const std::string picture = m_vecImageNames[i] + ".png";
        const bool found = !CCFileUtils::sharedFileUtils()->fullPathForFilename(picture.c_str()).empty();
        CCControlButton* button = found ? ButtonOf(picture.c_str()) : nullptr;
        if (!button) button = ButtonOf(kMissingPicture);
        if (!button) continue; // not even the backdrop: the name's place stays empty
        button->setPreferredSize(CCSize(kButtonSide, kButtonSide));
        button->setAdjustBackgroundImage(false);
        // Tags follow the name's position, so tag 1 is always the first name, the one that clears
        // the background.
        button->setTag(static_cast<int>(i) + 1);
        button->addTargetWithActionForControlEvents(
            this, cccontrol_selector(BackgroundPanel::onBackgroundBtn), CCControlEventTouchUpInside);
        button->setTouchPriority(kGridPriority);
        m_pGrid->addChild(button);
        if (i == 0) addToolTip(button, "Clear background");
        m_vecButtons.push_back(button);
    }
    // The view is made with zero size; place gives it its size and offset.
    m_pScrollView = CIScrollView::create(CCSize(0, 0), m_pGrid);
    m_pScrollView->setAnchorPoint(CCPointZero);
    m_pScrollView->setTag(kScrollViewTag);
    m_pScrollView->setDirection(kCCScrollViewDirectionVertical);
    addChild(m_pScrollView, 1);
}

void BackgroundPanel::makeBottomBar() {
    if ((m_pBottomBar = ButtonOf("backgroundPanel_bottom.png"))) {
        m_pBottomBar->setAnchorPoint(CCPointZero);
        m_pBottomBar->setTouchPriority(kBarPriority);
        m_pBottomBar->setSelected(true);
        addChild(m_pBottomBar);
    }
    if ((m_pImportButton = ButtonOf("background_import_image.png"))) {
        m_pImportButton->setAdjustBackgroundImage(false);
        m_pImportButton->setTouchPriority(kBarPriority);
        m_pImportButton->addTargetWithActionForControlEvents(
            this, cccontrol_selector(BackgroundPanel::onImportImage), CCControlEventTouchUpInside);
        // The bar sits at the origin, so a child of it is placed in the same coordinates as a
        // child of the panel.
        if (m_pBottomBar)
            m_pBottomBar->addChild(m_pImportButton, 1);
        else
            addChild(m_pImportButton, 1);
        addToolTip(m_pImportButton, "Import an image");
    }
    // This text lasts only until showZoom first runs, which writes the bare percentage.
    if ((m_pZoomLabel = CCLabelTTF::create("Zoom: 100%", "Arial", 12))) {
        m_pZoomLabel->setColor(ccc3(0, 0, 0));
        m_pZoomLabel->setPosition(CCPoint(40, kBarMiddleY));
        addChild(m_pZoomLabel, 1);
    }
    m_pZoomSlider = CCMyControlSlider::create("property_sliderTrack.png", "property_sliderTrack.png",
                                              "property_sliderThumb.png");
    if (m_pZoomSlider) {
        m_pZoomSlider->setMinimumValue(kMinimumRatio);
        m_pZoomSlider->setMaximumValue(kMaximumRatio);
        m_pZoomSlider->setValue(1);
        // Told only from here on: the set-up above is not the user's.
        m_pZoomSlider->addTargetWithActionForControlEvents(
            this, cccontrol_selector(BackgroundPanel::sliderValueChanged),
            CCControlEventValueChanged | CCControlEventTouchUpInside | CCControlEventTouchUpOutside);
        m_pZoomSlider->setTouchPriority(kBarPriority);
        m_pZoomSlider->setPosition(CCPoint(150, kBarMiddleY));
        addChild(m_pZoomSlider, 1);
    }
}

// With W = 320 and 10 names: c = 4, r = 3, G = 244; button 5 (tag 6) is centred at (76 + 46, 244 -
// 122) = (122, 122).
void BackgroundPanel::place(const CCSize& size) {
    const float w = size.width;
    const int columns = columnsFor(w);
    const int count = static_cast<int>(m_vecImageNames.size());
    // A ceiling division: 10 names over 4 columns give 3 rows, and no names give 0 rows and a
    // 16-point grid.
    const int rows = (count + columns - 1) / columns;
    const float gridHeight = kGridStep * rows + kGridMargin;
    const float viewHeight = size.height - getPanelBarHeight() - kBottomBarHeight;
    m_pGrid->setPosition(CCPointZero);
    m_pGrid->setContentSize(CCSize(w, gridHeight));
    for (CCControlButton* button : m_vecButtons) {
        const int i = button->getTag() - 1;
        button->setPosition(
            CCPoint(kGridStep * (i % columns) + 46, gridHeight - (kGridStep * (i / columns) + 46)));
    }
    m_pScrollView->setPosition(CCPoint(0, kScrollViewY));
    m_pScrollView->setViewSize(CCSize(w, viewHeight));
    m_pScrollView->setContentSize(CCSize(w, gridHeight));
    // Detaching the delegate keeps the offset change from enabling buttons before the layout is
    // complete.
    m_pScrollView->setDelegate(nullptr); // the first row at the top, then the buttons follow the offset
    // A negative offset of G minus the view's height lowers the grid so that its top row meets the
    // top of the view.
    m_pScrollView->setContentOffset(CCPoint(0, -(gridHeight - viewHeight)), false);
    m_pScrollView->setVerticalSliderVisible(true);
    m_pScrollView->setDelegate(this);
    // Re-attached, one call enables only the buttons now visible.
    scrollViewDidScroll(m_pScrollView);

    if (m_pBottomBar) {
        m_pBottomBar->setPreferredSize(CCSize(w, kBottomBarHeight));
        m_pBottomBar->setPosition(CCPointZero);
    }
    if (m_pImportButton) m_pImportButton->setPosition(CCPoint(w - 40, kBarMiddleY));
}

void BackgroundPanel::setView(CanvasServices* drawView) { m_pDrawView = drawView; }

void BackgroundPanel::scrollViewDidScroll(CCScrollView* view) {
    if (!view || view != m_pScrollView) return;
    // A button scrolled out of sight is disabled, so it neither reacts nor takes the touch.
    for (CCControlButton* button : m_vecButtons) button->setEnabled(m_pScrollView->isNodeVisible(button));
}

void BackgroundPanel::onBackgroundBtn(CCObject* sender, CCControlEvent) {
    auto* button = dynamic_cast<CCControlButton*>(sender);
    // A touch that reaches a button outside the visible area is ignored, and without services
    // nothing happens.
    if (!button || !m_pScrollView || !m_pScrollView->isNodeVisible(button) || !m_pDrawView) return;
    const int tag = button->getTag();
    if (tag == 1) {
        m_pDrawView->setBackgroundImage(kNoBackground, true, true);
        return;
    }
    // After the clear button, tag k picks name k - 1, and tags beyond the list are dropped.
    if (tag < 2 || tag > static_cast<int>(m_vecImageNames.size())) return;
    m_sCurrentImageName = m_vecImageNames[tag - 1] + ".png";
    m_pDrawView->setBackgroundImage(m_sCurrentImageName.c_str(), true, true);
}

void BackgroundPanel::onImportImage(CCObject*, CCControlEvent) { ::importBackgroundImage(); }

void BackgroundPanel::onClearBg(CCObject*, CCControlEvent) {
    if (m_pDrawView) m_pDrawView->setBackgroundImage(kNoBackground, true, true);
}

void BackgroundPanel::sliderValueChanged(CCObject* sender, CCControlEvent event) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (!slider) return;
    // An event carrying only value changed gives false (a preview); any touch-up bit makes it a
    // commit.
    const bool final = (event & (CCControlEventTouchUpInside | CCControlEventTouchUpOutside)) != 0;
    if (m_pDrawView) m_pDrawView->setBackgroundRatio(slider->getValue(), final);
    showZoom(slider->getValue());
}

void BackgroundPanel::showZoom(float value) {
    if (m_pZoomLabel) m_pZoomLabel->setString(Percent(value).c_str());
}

void BackgroundPanel::setZoomRatio(float ratio) {
    // Below zero, the ratio is read from the services; the !(ratio >= 0) test also turns away NaN.
    if (ratio < 0) {
        if (!m_pDrawView) return;
        ratio = m_pDrawView->getBackgroundRatio();
        if (!(ratio >= 0)) return; // the canvas has no ratio to show (no document)
    }
    if (!m_pZoomSlider) return;
    m_pZoomSlider->setValue(ratio);
    // The label reads back the slider's own value, so a ratio of 8 is clamped to 5 and shown as
    // "500%".
    showZoom(m_pZoomSlider->getValue());
}

void BackgroundPanel::scrollWheel(float, float dy) {
    if (!m_pScrollView) return;
    ScrollByWheel(m_pScrollView, dy);
    // After the wheel moves the offset, the scroll bar is moved at once to match it.
    m_pScrollView->updateVerticalSliderPosition(false);
}
