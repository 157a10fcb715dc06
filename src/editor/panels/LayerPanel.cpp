// The layer panel.
#include "LayerPanel.h"

#include "CanvasServices.h"
#include "WheelScroll.h"

#include "editor/host/bridge.h"
#include "editor/host/editor_notifications.h"
#include "editor/kit/CITableView.h"
#include "editor/kit/kit_pictures.h"
#include "paintdoc/vld.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCSprite.h"
#include "platform/scene/CCString.h"
#include "platform/scene/CCTexture2D.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

constexpr float kBottomY = 12;
constexpr float kButtonWidth = 30, kButtonHeight = 20;
// A negative cocos2d priority is offered touches before handlers at the default 0.
constexpr int kLayerButtonPriority = -10;
// The background row: its thumbnail and label on either side of the middle.
constexpr float kThumbOffsetX = -40, kLabelOffsetX = 30;
constexpr const char* kNoBackgroundPicture = "cipanel_content.png";

CCNotificationCenter* centre() { return CCNotificationCenter::sharedNotificationCenter(); }

} // namespace

LayerPanel::LayerPanel(const CCSize& size, const CCSize& cellSize, CanvasServices* drawView)
    : m_pDrawView(drawView) {
    setClassName("LayerPanel");
    // Both observers are removed in the destructor, so the notification centre never keeps this
    // panel after it is gone.
    centre()->addObserver(this, callfuncO_selector(LayerPanel::tableViewReload), kNotificationTableViewReload,
                          nullptr);
    centre()->addObserver(this, callfuncO_selector(LayerPanel::setTableViewAddLayer),
                          kNotificationTableViewAddLayer, nullptr);
    layOut(size, cellSize);
}

LayerPanel::~LayerPanel() {
    centre()->removeObserver(this, kNotificationTableViewReload);
    centre()->removeObserver(this, kNotificationTableViewAddLayer);
    removeAllChildren();
    if (m_pTableView) m_pTableView->release();
}

LayerPanel* LayerPanel::create(const CCSize& size, const CCSize& cellSize, CanvasServices* drawView) {
    auto* panel = new LayerPanel(size, cellSize, drawView);
    panel->autorelease();
    return panel;
}

void LayerPanel::layOut(const CCSize& size, const CCSize& cellSize) {
    setContentSize(size);
    removeButtonDone();
    m_sizeCell = cellSize;
    // From the bottom up: the bottom bar at 0, the background row at kBottomBarHeight, then the
    // list. The list gets whatever height is left under the title bar.
    const float listHeight = size.height - kBottomBarHeight - cellSize.height - getPanelBarHeight();
    // Without canvas services there is no list, and tableViewReload then does nothing.
    if (m_pDrawView) {
        m_pTableView =
            CITableView::create(m_pDrawView->layerListDataSource(), CCSize(size.width, listHeight));
        m_pTableView->setDirection(kCCScrollViewDirectionVertical);
        m_pTableView->setPosition(CCPoint(0, cellSize.height + kBottomBarHeight));
        m_pTableView->setDelegate(m_pDrawView->layerListDelegate());
        m_pTableView->setVerticalFillOrder(kCCTableViewFillTopDown);
        addChild(m_pTableView);
        m_pTableView->reloadData();
    }
    makeBackgroundCell(cellSize);
    makeBottomBar(size.width);
}

void LayerPanel::makeBackgroundCell(const CCSize& cellSize) {
    m_pBackgroundCell = CCLayer::create();
    m_pBackgroundCell->setPosition(CCPoint(0, kBottomBarHeight));
    m_pBackgroundCell->setContentSize(cellSize);
    addChild(m_pBackgroundCell, 1);
    const CCPoint middle(cellSize.width / 2, cellSize.height / 2);
    if (CCSprite* row = SpriteFittedTo("layer_cell_normal.png", cellSize)) m_pBackgroundCell->addChild(row);
    // A 55-high cell gives thumbnails 45 high.
    m_fThumbHeight = cellSize.height - 10;
    if (CCSprite* frame = CCSprite::create("layer_cell_layerbg.png")) {
        const float height = frame->getContentSize().height;
        // The frame is scaled to the thumbnail height. A frame with zero height is left unscaled
        // rather than divided by.
        if (height > 0) frame->setScale(m_fThumbHeight / height);
        frame->setPosition(CCPoint(middle.x + kThumbOffsetX, middle.y));
        m_pBackgroundCell->addChild(frame);
    }
    if (CCLabelTTF* label = CCLabelTTF::create("Background", "Arial", 12)) {
        label->setColor(ccc3(0, 0, 0));
        label->setPosition(CCPoint(middle.x + kLabelOffsetX, middle.y));
        m_pBackgroundCell->addChild(label);
    }
}

void LayerPanel::makeBottomBar(float width) {
    m_pBottomBar = CCLayer::create();
    m_pBottomBar->setPosition(CCPointZero);
    m_pBottomBar->setContentSize(CCSize(width, kBottomBarHeight));
    addChild(m_pBottomBar, 1);
    if (CCSprite* strip = SpriteFittedTo("colorpanel_bottom.png", CCSize(width, kBottomBarHeight))) {
        strip->setPosition(CCPoint(width / 2, kBottomY));
        m_pBottomBar->addChild(strip);
    }
    // The add and delete buttons sit at the right edge, 30 apart; the clear button sits at the
    // left.
    m_pAddButton = makeButton("layer_btn_add.png", CCPoint(width - 55, kBottomY), "Add layer",
                              cccontrol_selector(LayerPanel::onAddLayer));
    m_pDeleteButton = makeButton("layer_btn_del.png", CCPoint(width - 25, kBottomY), "Delete layer",
                                 cccontrol_selector(LayerPanel::onDeleteLayer));
    m_pClearButton = makeButton("Layer_btn_clear.png", CCPoint(25, kBottomY), "Clear layer",
                                cccontrol_selector(LayerPanel::onClearLayer));
    // Lifts the clear button above the other children of the bottom bar.
    if (m_pClearButton) m_pClearButton->setZOrder(1);
}

CCControlButton* LayerPanel::makeButton(const char* picture, const CCPoint& centre, const char* tooltip,
                                        SEL_CCControlHandler action) {
    // A picture that does not load gives no button, and the caller's member stays null.
    CCScale9Sprite* background = WholePictureNineSlice(picture);
    if (!background) return nullptr;
    CCControlButton* button = CCControlButton::create(background);
    button->setPreferredSize(CCSize(kButtonWidth, kButtonHeight));
    button->setAdjustBackgroundImage(false);
    button->setPosition(centre);
    button->addTargetWithActionForControlEvents(this, action, CCControlEventTouchUpInside);
    button->setTouchPriority(kLayerButtonPriority);
    // Buttons are children of the bottom bar, so their centres are measured from its lower-left
    // corner.
    m_pBottomBar->addChild(button);
    addToolTip(button, tooltip);
    return button;
}

bool LayerPanel::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    // Only touches the base accepts are checked against the background row. Such a touch is still
    // claimed whether or not it hits the row.
    if (!CIPanel::ccTouchBegan(touch, event)) return false;
    if (kBackgroundRowRect.containsPoint(convertTouchToNodeSpace(touch)))
        centre()->postNotification(kNotificationBackgroundPanelOpen);
    return true;
}

// Rows shorter than the view hang from its top; a longer list keeps the offset it had (one row lower
// after an addition, so the new row stays where the user looks) within the container's limits.
void LayerPanel::tableViewReload(CCObject*) {
    if (!m_pTableView || !m_pDrawView) return;
    CCPoint offset = m_pTableView->getContentOffset();
    // The flag is consumed by the first reload after an addition, so later reloads keep their
    // offset.
    if (m_bLayerAdded) {
        offset.y -= kRowHeight;
        m_bLayerAdded = false;
    }
    m_pTableView->reloadData();
    // A negative layer count counts as no rows.
    const float total = kRowHeight * static_cast<float>(std::max(m_pDrawView->getLayerCount(), 0));
    // The view height is truncated to whole points before comparing.
    const float view = static_cast<float>(static_cast<int>(m_pTableView->getViewSize().height));
    // With a 300-high view, 200 points of rows give offset 100, so the rows hang from the top. 500
    // points of rows allow offsets from -200 to 0: an offset of 20 becomes 0 and -250 becomes
    // -200.
    if (view >= total)
        offset.y = view - total;
    else if (offset.y > 0)
        offset.y = 0;
    else if (view - offset.y > total)
        offset.y = view - total;
    // The offset is set without animation, so the list does not visibly slide after each reload.
    m_pTableView->setContentOffset(offset, false);
}

// This only marks the next reload; it does not reload by itself.
void LayerPanel::setTableViewAddLayer(CCObject*) { m_bLayerAdded = true; }

void LayerPanel::onAddLayer(CCObject*, CCControlEvent) {
    // The flag is set before the layer is asked for, so the reload after the addition is the one
    // that shifts by a row.
    m_bLayerAdded = true;
    if (m_pDrawView) m_pDrawView->addLayer();
}

void LayerPanel::onDeleteLayer(CCObject*, CCControlEvent) {
    if (m_pDrawView) m_pDrawView->deleteLayer();
}

// Clearing goes to the global clearLayer, not through the canvas services, so it runs even without
// a draw view.
void LayerPanel::onClearLayer(CCObject*, CCControlEvent) { ::clearLayer(); }

void LayerPanel::onSetBackGround(CCObject*, CCControlEvent) {
    centre()->postNotification(kNotificationBackgroundPanelOpen);
}

CCSize LayerPanel::thumbnailSize(int iw, int ih, float thumbHeight) {
    // A 45-high thumbnail gives a 67 x 43 box. A 400 x 300 picture first becomes 67 x 50, then 57
    // x 43 after the height step.
    const float boxWidth = 69 * thumbHeight / 45 - 2, boxHeight = thumbHeight - 2;
    const double aspect = static_cast<double>(iw) / ih;
    int w = iw, h = ih;
    if (w > boxWidth) {
        w = static_cast<int>(boxWidth);
        h = static_cast<int>(w / aspect);
    }
    // Apart from the width step, so that a tall narrow picture is held to the box as well.
    if (h > boxHeight) {
        h = static_cast<int>(boxHeight);
        w = static_cast<int>(aspect * h);
    }
    // A very wide or very tall picture would lose a side; a texture needs at least one pixel each way.
    return CCSize(std::max(w, 1), std::max(h, 1));
}

void LayerPanel::setBackgroundCell(CCObject* object) {
    const auto* name = dynamic_cast<const CCString*>(object);
    if (!name || !m_pBackgroundCell) return;
    std::string picture = name->getCString();
    // The no-background choice shows the plain row picture as its thumbnail.
    if (picture == kNoBackground) picture = kNoBackgroundPicture;
    // A bare file name is passed with 1 and anything containing '/' with 0.
    const int fromBundle = picture.find('/') == std::string::npos ? 1 : 0;
    int iw = 0, ih = 0;
    // The first call passes no buffer and only reads the size. Failure or a non-positive side
    // leaves the current thumbnail in place.
    if (GetImageInfo(picture.c_str(), fromBundle, &iw, &ih, nullptr, 1) != 0 || iw <= 0 || ih <= 0) return;
    const CCSize size = thumbnailSize(iw, ih, m_fThumbHeight);
    int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    // Bottom row first: the sprite, flipped vertically, shows it upright.
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    // The second call fills a buffer of w x h RGBA pixels, 4 bytes each, at the size computed
    // above.
    if (GetImageInfo(picture.c_str(), fromBundle, &w, &h, pixels.data(), 1) != 0) return;
    auto* texture = new CCTexture2D;
    const bool made = texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, w, h, size);
    CCSprite* thumb = made ? CCSprite::createWithTexture(texture) : nullptr;
    // Releases the reference from new; the sprite keeps its own reference to the texture.
    texture->release();
    if (!thumb) return;
    thumb->setFlipY(true);
    thumb->setPosition(CCPoint(m_sizeCell.width / 2 + kThumbOffsetX, m_sizeCell.height / 2));
    // Only one thumbnail is kept: the old one is removed and cleaned up before the new one is
    // added.
    if (m_pBackgroundThumb) m_pBackgroundCell->removeChild(m_pBackgroundThumb, true);
    m_pBackgroundThumb = thumb;
    // z 1 puts the picture above the frame and the row background.
    m_pBackgroundCell->addChild(thumb, 1);
}

void LayerPanel::updateCell(CCObject* object) {
    const auto* index = dynamic_cast<const CCInteger*>(object);
    // A row the list no longer has (the table checks the upper end) is left alone.
    if (!index || index->getValue() < 0 || !m_pTableView) return;
    m_pTableView->updateCellAtIndex(static_cast<unsigned>(index->getValue()));
}

// Only the vertical wheel delta scrolls the list; the horizontal one is ignored.
void LayerPanel::scrollWheel(float, float dy) { ScrollByWheel(m_pTableView, dy); }
