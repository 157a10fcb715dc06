// The image filter list.
#include "ImageFiltersNamePanel.h"

#include "CanvasServices.h"

#include "editor/kit/kit_pictures.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCScale9Sprite.h"

#include <string>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

constexpr const char* kRowPicture = "cipanel_content.png";
constexpr const char* kRowFont = "Arial-BoldMT";
constexpr float kRowFontSize = 14;
constexpr float kRowTextX = 10;
// A one-shot close: the interval never comes into play.
constexpr float kCloseInterval = 0.5f;
const ccColor3B kWhite = {255, 255, 255};
const ccColor3B kBlack = {0, 0, 0};
const ccColor3B kBlue = {0, 0, 255};

} // namespace

ImageFiltersNamePanel* ImageFiltersNamePanel::create() {
    auto* panel = new ImageFiltersNamePanel;
    panel->autorelease();
    return panel;
}

// The class name labels the mouse tracking area that onEnter adds.
ImageFiltersNamePanel::ImageFiltersNamePanel() { setClassName(kClassName); }

ImageFiltersNamePanel::~ImageFiltersNamePanel() { removeAllChildren(); }

void ImageFiltersNamePanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    // Removed after the base's layout, which may add the done button again on every resize.
    removeButtonDone();
    initUI(size.width, size.height);
}

void ImageFiltersNamePanel::setCatalogue(const ImageFilterCatalogue* catalogue) {
    // The table is reloaded so the rows show the new catalogue's names and count at once.
    m_pCatalogue = catalogue ? catalogue : &ImageFilterCatalogue::engine();
    if (m_pTableView) m_pTableView->reloadData();
}

void ImageFiltersNamePanel::initUI(float w, float h) {
    // The table fills everything below the title bar.
    const CCSize size(w, h - getPanelBarHeight());
    // A second sizing only resizes and reloads the existing table. It never makes another one.
    if (m_pTableView) {
        m_pTableView->setViewSize(size);
        m_pTableView->reloadData();
        return;
    }
    // The panel is both the data source, here, and the delegate, below.
    m_pTableView = CCTableView::create(this, size);
    m_pTableView->setDirection(kCCScrollViewDirectionVertical);
    m_pTableView->setAnchorPoint(CCPoint(0, 0));
    m_pTableView->setPosition(CCPoint(0, 0));
    m_pTableView->setDelegate(this);
    m_pTableView->setVerticalFillOrder(kCCTableViewFillTopDown);
    addChild(m_pTableView, 0, kTagImageFiltersTable);
    m_pTableView->reloadData();
}

CCSize ImageFiltersNamePanel::cellSizeForTable(CCTableView* table) {
    // Rows are as wide as the table's view and kRowHeight (30) high.
    return CCSize(table->getViewSize().width, kRowHeight);
}

unsigned ImageFiltersNamePanel::numberOfCellsInTableView(CCTableView*) {
    const int count = m_pCatalogue->count();
    // One row more for "Null". A catalogue of 5 gives 6 rows, and a count of 0 or an error below 0
    // gives only the "Null" row.
    return count > 0 ? unsigned(count) + 1 : 1;
}

CCTableViewCell* ImageFiltersNamePanel::tableCellAtIndex(CCTableView* table, unsigned idx) {
    // Row 0 is "Null" and row n is algorithm n - 1. Row 3, for example, shows name(2); an unknown
    // index gives "".
    const std::string name = idx == 0 ? kImageFilterNone : m_pCatalogue->name(int(idx) - 1);
    CCTableViewCell* cell = table->dequeueCell();
    if (cell) {
        if (auto* label = dynamic_cast<CCLabelTTF*>(cell->getChildByTag(kTagImageFiltersRowName)))
            label->setString(name.c_str());
        // A reused cell may still be painted as chosen from its last use, so it is relabelled and
        // painted plain.
        paintRow(cell, false);
        return cell;
    }
    cell = CCTableViewCell::create();
    if (CCScale9Sprite* background = WholePictureNineSlice(kRowPicture)) {
        background->setPreferredSize(cellSizeForTable(table));
        background->setAnchorPoint(CCPoint(0, 0));
        background->setPosition(CCPoint(0, 0));
        cell->addChild(background, -1, kTagImageFiltersRowBackground);
    }
    if (CCLabelTTF* label = CCLabelTTF::create(name.c_str(), kRowFont, kRowFontSize)) {
        label->setAnchorPoint(CCPoint(0, 0.5f));
        label->setPosition(CCPoint(kRowTextX, kRowHeight / 2));
        cell->addChild(label, 0, kTagImageFiltersRowName);
    }
    paintRow(cell, false);
    return cell;
}

void ImageFiltersNamePanel::paintRow(CCTableViewCell* cell, bool chosen) {
    if (!cell) return;
    // Colours are set through CCNodeRGBA, so a nine-slice background and a label are tinted the
    // same way.
    if (auto* background = dynamic_cast<CCNodeRGBA*>(cell->getChildByTag(kTagImageFiltersRowBackground)))
        background->setColor(chosen ? kBlue : kWhite);
    if (auto* label = dynamic_cast<CCNodeRGBA*>(cell->getChildByTag(kTagImageFiltersRowName)))
        label->setColor(chosen ? kWhite : kBlack);
}

void ImageFiltersNamePanel::tableCellHighlight(CCTableView*, CCTableViewCell* cell) { paintRow(cell, true); }

void ImageFiltersNamePanel::tableCellUnhighlight(CCTableView*, CCTableViewCell* cell) {
    paintRow(cell, false);
}

void ImageFiltersNamePanel::tableCellTouched(CCTableView*, CCTableViewCell* cell) {
    paintRow(cell, true);
    const auto* label =
        cell ? dynamic_cast<CCLabelTTF*>(cell->getChildByTag(kTagImageFiltersRowName)) : nullptr;
    // The label's text is what is sent. Row 0 therefore sends "Null", and a row whose name came
    // back "" sends "".
    if (label && m_pView) m_pView->layerChangeFilter(label->getString());
    // The panel stays visible for kCloseDelay so the chosen row is seen before it closes.
    schedule(schedule_selector(ImageFiltersNamePanel::closeLater), kCloseInterval, 0, kCloseDelay);
}

void ImageFiltersNamePanel::closeLater(float) { closeAndReloadImageFilterPanel(); }

bool ImageFiltersNamePanel::isClosePending() const {
    return isScheduled(schedule_selector(ImageFiltersNamePanel::closeLater));
}

void ImageFiltersNamePanel::closeAndReloadImageFilterPanel() {
    // Cancelling here means a direct call also drops a close still pending, so that close cannot
    // fire a second time.
    unschedule(schedule_selector(ImageFiltersNamePanel::closeLater));
    retain(); // the parent may hold the last reference
    // Leaving without cleanup does not stop the panel's actions or schedules, which is why the
    // pending close is cancelled above. onExit still runs.
    removeFromParentAndCleanup(false);
    // The reload repaints every row plain, clearing the chosen row before the panel is shown
    // again.
    if (m_pTableView) m_pTableView->reloadData();
    release();
}

void ImageFiltersNamePanel::onEnter() {
    CIPanel::onEnter();
    // Added on every entry because onExit withdraws it.
    addMouseTrackingArea();
}

void ImageFiltersNamePanel::onExit() {
    // Paused with the panel, a pending close would fire once it is shown again and close it at once.
    if (isClosePending()) {
        unschedule(schedule_selector(ImageFiltersNamePanel::closeLater));
        // The dropped close would have reloaded the table; the reload is done here instead so no
        // row stays painted chosen.
        if (m_pTableView) m_pTableView->reloadData();
    }
    removeMouseTrackingArea();
    CIPanel::onExit();
}
