// The favourite brush selector.
#include "AddBrushPanel.h"

#include "BrushLists.h"
#include "ShowBrushView.h"

#include "editor/host/file_utils.h"
#include "editor/kit/kit_pictures.h"
#include "platform/base/fatal_assert.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCDelayTime.h"
#include "platform/scene/CCFadeOut.h"
#include "platform/scene/CCFileUtils.h"
#include "platform/scene/CCMessageBox.h"
#include "platform/scene/CCMoveTo.h"
#include "platform/scene/CCSequence.h"
#include "platform/scene/CCSprite.h"
#include "platform/scene/CCTouch.h"

#include <algorithm>
#include <cstdio>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// A tab's button picture and the file that lists its brush names.
struct TabSource {
    const char* image;
    const char* list;
};
// The table is indexed by tab number.
constexpr TabSource kTabs[AddBrushPanel::kTabCount] = {
    {"replacebrush_brush.png", "brush.txt"},  {"replacebrush_pen.png", "pen.txt"},
    {"replacebrush_blur.png", "blur.txt"},    {"replacebrush_decoration.png", "decoration.txt"},
    {"replacebrush_pencil.png", "other.txt"},
};
// The lists are read and the tabs filled in this order.
constexpr int kFillOrder[] = {2, 0, 3, 4, 1};

// A tab picture's tag is tab * 100 + index, so tag 203 is tab 2, index 3, and selectBrush,
// tabPicture and beginDragInsertBrush split tags the same way.
constexpr int kTagsPerTab = 100;
constexpr int kFixedFavourites = static_cast<int>(brush_lists::kFixedFavourites);
// Favourite tags run from kFirstFavouriteTag to this tag, inclusive. selectFavoriateBrush ignores
// a button tagged outside that range.
constexpr int kLastFavouriteTag =
    AddBrushPanel::kFirstFavouriteTag + static_cast<int>(brush_lists::kFavouriteCount) - 1;

constexpr float kPreviewHeight = 120;
constexpr float kRowDrop = 40;      // the row's centre below the title bar
constexpr float kTabsBelowRow = 80; // the tab view's top below the title bar
constexpr float kFirstSlotX = 30;
constexpr float kSlotPitch = 40;
constexpr float kFavouriteSide = 36;
constexpr float kPictureSide = 30;
// This makes a band 60 points high around the row's centre line.
constexpr float kRowReach = 30; // a drag within this of the row's centre line aims at a slot
constexpr float kSlide = 0.3f;
constexpr float kDraggedScale = 1.2f;
constexpr unsigned char kDraggedOpacity = 128;
constexpr int kDraggedZ = 3;
constexpr int kButtonZ = 1;
// A lower value gets touches earlier, so the Done button sees its touch before the panel at -2.
constexpr int kDonePriority = -10;
constexpr int kPanelPriority = -2;
const CCPoint kArrowCentre(150, 290);
// The hint arrow stays fully shown for 3 seconds, then fades out over 1 second.
constexpr float kArrowShown = 3;
constexpr float kArrowFade = 1;
const ccColor3B kSelectedTint{166, 166, 166};
// A brush without a picture of its own shows the kit's placeholder, so that its name keeps a place.
constexpr const char* kPlaceholderPicture = "Icon.png";
constexpr const char* kTitle = "Favorite Brushes Selector";

} // namespace

// The panel's tab view: every choice of a tab goes to the panel that holds it.
class AddBrushPanel::CMyITabView : public CITabView {
public:
    // The tab view has one page per entry of kTabs.
    CMyITabView() : CITabView(kTabCount) {}
    void onTabChanged(CITabView* view, int oldTab, int newTab) override {
        // buildChildren adds the tab view straight to the panel, so its parent is the panel.
        auto* panel = dynamic_cast<AddBrushPanel*>(getParent());
        FATAL_ASSERT_MSG(panel != nullptr, "the favourite brush tab view lies on an AddBrushPanel");
        panel->notifyTabChanged(view, oldTab, newTab);
    }
};

// The move carries the node's own tag, so a new slide stops the one still running instead of both
// pulling at the position.
void SetPositionAnimatiaon(CCNode* node, float duration, const CCPoint& point) {
    node->stopActionByTag(node->getTag());
    CCAction* move = CCMoveTo::create(duration, point);
    move->setTag(node->getTag());
    node->runAction(move);
}

// The panel is not autoreleased: the caller receives the reference that new gives.
AddBrushPanel* AddBrushPanel::create() { return new AddBrushPanel; }

AddBrushPanel::AddBrushPanel() {
    setClassName("AddBrushPanel");
    setTouchEnabled(true);
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(kPanelPriority);
}

AddBrushPanel::~AddBrushPanel() {
    // This releases the reference taken in setTouchedButton.
    setTouchedButton(nullptr);
    // The children go first. The tab view, made with new, and the preview, retained, each still
    // hold one more reference, which the two releases below drop.
    removeAllChildren();
    if (m_pTabView) m_pTabView->release();
    if (m_pBrushPreview) m_pBrushPreview->release();
}

CITabView* AddBrushPanel::getTabView() const { return m_pTabView; }

const std::vector<std::string>& AddBrushPanel::getTabBrushes(int tab) const {
    FATAL_ASSERT(tab >= 0 && tab < kTabCount);
    return m_vecTabBrushes[tab];
}

// ---- layout ----------------------------------------------------------------------------------------------

void AddBrushPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    // m_pTabView stays null until buildChildren runs, so the children are built once, at the first
    // size. Later sizes only resize the panel itself.
    if (!m_pTabView) buildChildren(size);
}

void AddBrushPanel::buildChildren(const CCSize& size) {
    const float w = size.width, h = size.height, bar = getPanelBarHeight();
    removeButtonDone();
    setBackground(220, 220, 220);

    float bottom = 0;
    if (CCSprite* strip = CCSprite::create("replacebrush_bottom.png")) {
        const CCSize picture = strip->getContentSize();
        // A picture of zero width keeps scale 1 instead of dividing by zero.
        if (picture.width > 0) strip->setScale(w / picture.width);
        // The strip's scaled height becomes `bottom`, and the preview and the tabs stack above it.
        // Without the picture, `bottom` stays 0.
        bottom = picture.height * strip->getScale();
        strip->setPosition(CCPoint(w / 2, bottom / 2));
        addChild(strip);
    }
    if (CCScale9Sprite* picture = WholePictureNineSlice("replacebrush_done.png")) {
        const CCSize image = picture->getOriginalSize();
        m_pDoneButton = CCControlButton::create(picture);
        // Each state gets its own nine-slice, because a sprite can be the child of only one node.
        m_pDoneButton->setBackgroundSpriteForState(WholePictureNineSlice("replacebrush_done.png"),
                                                   CCControlStateHighlighted);
        m_pDoneButton->setPreferredSize(image);
        // Done acts on touch down, not on release.
        m_pDoneButton->addTargetWithActionForControlEvents(this, cccontrol_selector(AddBrushPanel::onDone),
                                                           CCControlEventTouchDown);
        m_pDoneButton->setTouchPriority(kDonePriority);
        m_pDoneButton->setPosition(CCPoint(w - image.width + 10, bottom / 2));
        addChild(m_pDoneButton, kButtonZ);
    }

    m_pBrushPreview = ShowBrushView::create();
    // The extra reference keeps the preview alive apart from its place as a child; the destructor
    // releases it.
    m_pBrushPreview->retain();
    m_pBrushPreview->setPosition(CCPoint(0, bottom));
    m_pBrushPreview->setContentSize(CCSize(w, kPreviewHeight));
    addChild(m_pBrushPreview);

    m_pTabView = new CMyITabView;
    addChild(m_pTabView, kButtonZ);
    m_pTabView->setPosition(CCPoint(0, bottom + kPreviewHeight));
    // The tab view fills what is left. For example, with h = 600, bar = 40 and bottom = 50, its
    // height is 600 − 40 − 120 − 50 − 80 = 310.
    m_pTabView->setContentSize(CCSize(w, h - bar - kPreviewHeight - bottom - kTabsBelowRow));
    // Every tab gets its picture before any page is filled.
    for (int tab = 0; tab < kTabCount; ++tab) m_pTabView->setTabImage(tab, kTabs[tab].image);
    for (int tab : kFillOrder) {
        readBrushNameFromFile(CCFileUtils::sharedFileUtils()->fullPathForFilename(kTabs[tab].list),
                              m_vecTabBrushes[tab]);
        updateTabView(tab);
    }

    // The row's centre sits 40 points below the title bar.
    makeFavourites(h - bar - kRowDrop);

    if ((m_pArrowSprite = CCSprite::create("arrow.png"))) {
        m_pArrowSprite->setPosition(kArrowCentre);
        // At z 2 the arrow is drawn above the buttons (z 1) and below a dragged button (z 3).
        addChild(m_pArrowSprite, 2);
        showHintArrow();
    }
}

// Every slot of the row has its centre, also where a short favourites file leaves it empty: a brush
// dropped there takes it.
void AddBrushPanel::makeFavourites(float rowY) {
    for (int i = 0; i < kFixedFavourites; ++i)
        m_vecFavouriteSlots.emplace_back(kFirstSlotX + kSlotPitch * i, rowY);
    const std::vector<std::string> names =
        brush_lists::readBrushNames(configFavouriteBrushFile(), brush_lists::kFixedFavourites);
    for (const std::string& name : names) {
        CCControlButton* button = makeFavouriteButton(name, kFavouriteSide);
        // A name whose button cannot be made is skipped, and the next name takes its slot, so the
        // row stays packed from the left.
        if (!button) continue;
        const int slot = static_cast<int>(m_vecFavourites.size());
        button->setPosition(m_vecFavouriteSlots[slot]);
        addChild(button, kButtonZ, kFirstFavouriteTag + slot);
        m_vecFavourites.push_back({name, button});
    }
}

CCControlButton* AddBrushPanel::makeBrushButton(const std::string& name, float side) {
    // The picture of "pen" is "pen_prev.png". Without it the placeholder keeps the button.
    const std::string picture = name + "_prev.png";
    CCScale9Sprite* background = WholePictureNineSlice(picture.c_str());
    if (!background) background = WholePictureNineSlice(kPlaceholderPicture);
    CCControlButton* button = background ? CCControlButton::create(background) : nullptr;
    if (!button) return nullptr;
    button->setPreferredSize(CCSize(side, side));
    button->setTouchPriority(0);
    return button;
}

CCControlButton* AddBrushPanel::makeFavouriteButton(const std::string& name, float side) {
    CCControlButton* button = makeBrushButton(name, side);
    if (!button) return nullptr;
    // A press selects the favourite, and a drag inside the button starts moving it.
    button->addTargetWithActionForControlEvents(this, cccontrol_selector(AddBrushPanel::selectFavoriateBrush),
                                                CCControlEventTouchDown);
    button->addTargetWithActionForControlEvents(this, cccontrol_selector(AddBrushPanel::beginDragMoveBrush),
                                                CCControlEventTouchDragInside);
    return button;
}

void AddBrushPanel::readBrushNameFromFile(const std::string& path, std::vector<std::string>& list) {
    list = brush_lists::readBrushNames(path, brush_lists::kMaxTabNames);
}

void AddBrushPanel::updateTabView(int tab) {
    FATAL_ASSERT(tab >= 0 && tab < kTabCount);
    CITabLayer* page = m_pTabView ? m_pTabView->getTab(tab) : nullptr;
    if (!page) return;
    // The page is rebuilt from scratch, so a second call leaves no old pictures behind.
    page->removeAllChildren();
    const CCSize area = page->getContentSize();
    const brush_lists::TabGrid grid = brush_lists::tabGrid(area.width);
    const std::vector<std::string>& names = m_vecTabBrushes[tab];
    // i keeps the name's place in the list even when a button is skipped, so tab * 100 + i always
    // leads back to its own name.
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        CCControlButton* button = makeBrushButton(names[i], kPictureSide);
        if (!button) continue;
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(AddBrushPanel::selectBrush),
                                                    CCControlEventTouchDown);
        button->addTargetWithActionForControlEvents(
            this, cccontrol_selector(AddBrushPanel::beginDragInsertBrush), CCControlEventTouchDragInside);
        // The pointer is to an array member of the panel, so it stays valid for the panel's life.
        button->setUserData(&m_vecTabBrushes[tab]);
        button->setPosition(CCPoint(grid.centreX(i), grid.centreY(i, area.height)));
        page->addChild(button, 0, tab * kTagsPerTab + i);
    }
}

void AddBrushPanel::showHintArrow() {
    if (!m_pArrowSprite) return;
    // Stopping the running fade first means each call shows the arrow again for the whole 3
    // seconds.
    m_pArrowSprite->stopAllActions();
    m_pArrowSprite->setOpacity(255);
    m_pArrowSprite->runAction(
        CCSequence::createWithTwoActions(CCDelayTime::create(kArrowShown), CCFadeOut::create(kArrowFade)));
}

int AddBrushPanel::enable(bool on) {
    if (on) showHintArrow();
    return CIPanel::enable(on);
}

// ---- selection -------------------------------------------------------------------------------------------

CCNode* AddBrushPanel::tabPicture(int tag) const {
    CITabLayer* page = m_pTabView ? m_pTabView->getTab(tag / kTagsPerTab) : nullptr;
    return page ? page->getChildByTag(tag) : nullptr;
}

void AddBrushPanel::selectBrush(CCObject* sender, CCControlEvent event) {
    auto* button = dynamic_cast<CCControlButton*>(sender);
    if (!button) return;
    const int tag = button->getTag();
    std::printf("button tag = %d, event = %d\n", tag, static_cast<int>(event));
    const int tab = tag / kTagsPerTab, index = tag % kTagsPerTab;
    // A negative tag such as -1 divides to tab 0, so the sign has to be tested on its own.
    if (tag < 0 || tab >= kTabCount) return;
    // Pressing the picture already selected changes no tints. Otherwise the previous picture,
    // found by its tag on its page, turns white again.
    if (tag != m_nSelectedTag) {
        if (m_nSelectedTag != kNoSelection)
            if (auto* previous = dynamic_cast<CCControlButton*>(tabPicture(m_nSelectedTag)))
                previous->setColor(ccWHITE);
        button->setColor(kSelectedTint);
        m_nSelectedTag = tag;
    }
    // The preview is shown on every press, including a repeated one.
    if (index < static_cast<int>(m_vecTabBrushes[tab].size()) && m_pBrushPreview)
        m_pBrushPreview->showBrush(m_vecTabBrushes[tab][index].c_str());
}

const char* AddBrushPanel::getSelectedBrush() const {
    if (m_nSelectedTag == kNoSelection) return nullptr;
    const std::vector<std::string>& names = m_vecTabBrushes[m_nSelectedTag / kTagsPerTab];
    const auto index = static_cast<size_t>(m_nSelectedTag % kTagsPerTab);
    // This gives null when nothing is selected or when the index lies past the tab's list.
    return index < names.size() ? names[index].c_str() : nullptr;
}

void AddBrushPanel::notifyTabChanged(CITabView*, int, int newTab) {
    if (newTab < 0 || newTab >= kTabCount) return;
    // Choosing a tab selects its first picture, tag tab * 100, when the page has one.
    if (CCNode* first = tabPicture(newTab * kTagsPerTab)) selectBrush(first, CCControlEventTouchDown);
}

std::string AddBrushPanel::favouriteName(CCNode* button) const {
    // While dragged, a favourite is out of m_vecFavourites, so its name is kept in
    // m_sDragBrushName instead.
    if (button && button == m_pDragButton) return m_sDragBrushName;
    for (const BRUSH_BUTTON_ITEM& item : m_vecFavourites)
        if (item.button == button) return item.name;
    return {};
}

void AddBrushPanel::selectFavoriateBrush(CCObject* sender, CCControlEvent) {
    auto* button = dynamic_cast<CCControlButton*>(sender);
    // A button being inserted carries kCCNodeTagInvalid until it is dropped, so pressing it is
    // ignored here.
    if (!button || button->getTag() < kFirstFavouriteTag || button->getTag() > kLastFavouriteTag) return;
    // Every favourite, the dragged one included, is untinted before the pressed one is tinted.
    for (const BRUSH_BUTTON_ITEM& item : m_vecFavourites) item.button->setColor(ccWHITE);
    if (m_pDragButton) m_pDragButton->setColor(ccWHITE);
    button->setColor(kSelectedTint);
    const std::string name = favouriteName(button);
    if (!name.empty() && m_pBrushPreview) m_pBrushPreview->showBrush(name.c_str());
}

// ---- touches ---------------------------------------------------------------------------------------------

void AddBrushPanel::setTouchedButton(CCControlButton* button) {
    // Retaining before releasing keeps a button alive when it is set again as the touched button.
    if (button) button->retain();
    if (m_pTouchedButton) m_pTouchedButton->release();
    m_pTouchedButton = button;
}

bool AddBrushPanel::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (!CIPanel::ccTouchBegan(touch, event)) return false;
    // This clears a button left over from an earlier touch.
    setTouchedButton(nullptr);
    // Favourites are asked first, by their tags. The first button to accept the touch keeps it.
    for (int i = 0; i < kFixedFavourites; ++i) {
        auto* button = dynamic_cast<CCControlButton*>(getChildByTag(kFirstFavouriteTag + i));
        if (button && button->ccTouchBegan(touch, event)) {
            setTouchedButton(button);
            return true;
        }
    }
    const int tab = shownTab();
    // With no page shown, the panel still keeps the touch.
    if (tab < 0) return true;
    // Only pictures of the page that shows are asked.
    for (int i = 0; i < static_cast<int>(m_vecTabBrushes[tab].size()); ++i) {
        auto* button = dynamic_cast<CCControlButton*>(tabPicture(tab * kTagsPerTab + i));
        if (button && button->ccTouchBegan(touch, event)) {
            setTouchedButton(button);
            break;
        }
    }
    return true;
}

// The tab whose page shows: the tab view shows the first page before any tab is chosen.
int AddBrushPanel::shownTab() const {
    for (int tab = 0; m_pTabView && tab < kTabCount; ++tab)
        if (m_pTabView->getTab(tab) && m_pTabView->getTab(tab)->getParent() == m_pTabView) return tab;
    return -1;
}

void AddBrushPanel::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    // Forwarding the move lets the button raise its drag-inside event, which can start a drag; the
    // line below then moves that drag in the same step.
    if (m_pTouchedButton) m_pTouchedButton->ccTouchMoved(touch, event);
    if (m_pDragButton) moveingDragBrush(convertTouchToNodeSpace(touch));
}

void AddBrushPanel::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    // The drop is settled before the button sees its touch end.
    endDrag();
    if (m_pTouchedButton) m_pTouchedButton->ccTouchEnded(touch, event);
    setTouchedButton(nullptr);
}

// A touch taken away ends like one lifted where it was last seen: the drag state never outlives it.
void AddBrushPanel::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    endDrag();
    if (m_pTouchedButton) m_pTouchedButton->ccTouchCancelled(touch, event);
    setTouchedButton(nullptr);
}

// ---- dragging --------------------------------------------------------------------------------------------

void AddBrushPanel::beginDragMoveBrush(CCObject* sender, CCControlEvent) {
    auto* button = dynamic_cast<CCControlButton*>(sender);
    // Only one drag runs at a time.
    if (m_pDragButton || !button) return;
    const auto entry =
        std::find_if(m_vecFavourites.begin(), m_vecFavourites.end(),
                     [button](const BRUSH_BUTTON_ITEM& item) { return item.button == button; });
    if (entry == m_vecFavourites.end()) return;
    // The drag starts aimed at the button's own slot, so the rest of the row does not move until
    // the touch reaches another slot.
    m_nDragSlot = static_cast<int>(entry - m_vecFavourites.begin());
    m_sDragBrushName = entry->name;
    m_pDragButton = button;
    m_bDragInsert = false;
    // The dragged entry leaves the list. The others keep their places until moveingDragBrush
    // shifts them.
    m_vecFavourites.erase(entry);
    // Neither a slide to its slot nor the touch's zoom may fight the drag for the button's place and size.
    button->stopActionByTag(button->getTag());
    button->stopActionByTag(kCCControlButtonZoomActionTag);
    button->setZoomOnTouchDown(false);
    // The dragged button is drawn above the row and the arrow, enlarged and half transparent.
    reorderChild(button, kDraggedZ);
    button->setScale(kDraggedScale);
    button->setOpacity(kDraggedOpacity);
}

void AddBrushPanel::beginDragInsertBrush(CCObject* sender, CCControlEvent) {
    auto* picture = dynamic_cast<CCControlButton*>(sender);
    if (m_pDragButton || !picture) return;
    const int tag = picture->getTag(), tab = tag / kTagsPerTab, index = tag % kTagsPerTab;
    // This rejects a negative tag, a tab out of range and an index past the tab's list.
    if (tag < 0 || tab >= kTabCount || index >= static_cast<int>(m_vecTabBrushes[tab].size())) return;
    const std::string& name = m_vecTabBrushes[tab][index];
    // The new button starts at the 30-point picture size and becomes 36 when dropped.
    CCControlButton* button = makeFavouriteButton(name, kPictureSide);
    if (!button) return;
    // Where the picture stands on its page, until the first drag step puts it under the touch.
    button->setPosition(picture->getPosition());
    button->setOpacity(kDraggedOpacity);
    button->setScale(kDraggedScale);
    // It stays untagged until the drop, so the favourite-tag lookups in ccTouchBegan and
    // selectFavoriateBrush do not find it.
    addChild(button, kDraggedZ, kCCNodeTagInvalid);
    m_sDragBrushName = name;
    m_pDragButton = button;
    m_bDragInsert = true;
    // -1 means the drag aims at no slot yet.
    m_nDragSlot = -1;
}

int AddBrushPanel::aimedSlot(float x) const {
    // This counts the slot centres left of x. With three favourites and x = 95, centres 30 and 70
    // count, so the aim is slot 2.
    const int centresLeft =
        static_cast<int>(std::count_if(m_vecFavouriteSlots.begin(), m_vecFavouriteSlots.end(),
                                       [x](const CCPoint& centre) { return centre.x < x; }));
    // The aim is capped at the slot just after the last favourite and at the row's last slot: with
    // three favourites, x = 300 gives 3.
    const int lastSlot = std::min(static_cast<int>(m_vecFavourites.size()), kFixedFavourites - 1);
    return std::min(centresLeft, lastSlot);
}

void AddBrushPanel::moveEntryTo(int entry, int slot) {
    SetPositionAnimatiaon(m_vecFavourites[entry].button, kSlide, m_vecFavouriteSlots[slot]);
}

void AddBrushPanel::moveingDragBrush(const CCPoint& point) {
    m_pDragButton->setPosition(point);
    // Every slot shares one y, so the first slot gives the row's line.
    const float rowY = m_vecFavouriteSlots.front().y;
    const int count = static_cast<int>(m_vecFavourites.size());
    // The touch lies strictly within kRowReach of the row's line.
    if (point.y > rowY - kRowReach && point.y < rowY + kRowReach) {
        const int aimed = aimedSlot(point.x);
        if (aimed == m_nDragSlot) return;
        for (int i = 0; i < count; ++i) {
            // Entries from the aimed slot on make room; the last of a full row leaves it while aimed.
            const int slot = i < aimed ? i : i + 1;
            if (slot < kFixedFavourites) {
                m_vecFavourites[i].button->setVisible(true);
                moveEntryTo(i, slot);
            } else {
                m_vecFavourites[i].button->setVisible(false);
            }
        }
        m_nDragSlot = aimed;
    } else if (m_nDragSlot >= 0) {
        for (int i = m_nDragSlot; i < count; ++i) {
            m_vecFavourites[i].button->setVisible(true);
            moveEntryTo(i, i);
        }
        m_nDragSlot = -1;
    }
}

void AddBrushPanel::endDrag() {
    if (!m_pDragButton) return;
    // An insert and a move end differently; with no drag, nothing happens.
    if (m_bDragInsert)
        endDragInsertBrush();
    else
        endDragMoveBrush();
}

void AddBrushPanel::endDragMoveBrush() {
    if (!m_pDragButton || m_bDragInsert) return;
    CCControlButton* button = m_pDragButton;
    // The button gets back its zoom, its layer, its size and its opacity.
    button->setZoomOnTouchDown(true);
    reorderChild(button, kButtonZ);
    button->setScale(1);
    button->setOpacity(255);
    const int count = static_cast<int>(m_vecFavourites.size());
    // A drop outside the band puts the button at the end of the row. Inside, the aim is clamped to
    // the row's length.
    const int slot = m_nDragSlot < 0 ? count : std::min(m_nDragSlot, count);
    SetPositionAnimatiaon(button, kSlide, m_vecFavouriteSlots[slot]);
    // The entry is inserted at the slot it slides to, so the list keeps the row's order.
    m_vecFavourites.insert(m_vecFavourites.begin() + slot, {m_sDragBrushName, button});
    clearDrag();
}

void AddBrushPanel::endDragInsertBrush() {
    if (!m_pDragButton || !m_bDragInsert) return;
    CCControlButton* button = m_pDragButton;
    // A brush released away from the row is thrown away.
    if (m_nDragSlot < 0) {
        removeChild(button, true);
        clearDrag();
        return;
    }
    // A row that is not full gives the new button the next free tag.
    int tag = kFirstFavouriteTag + static_cast<int>(m_vecFavourites.size());
    if (static_cast<int>(m_vecFavourites.size()) >= kFixedFavourites) {
        // A full row: its last favourite gives way, and its tag, to the new one.
        CCControlButton* last = m_vecFavourites.back().button;
        tag = last->getTag();
        m_vecFavourites.pop_back();
        removeChild(last, true);
    }
    button->setTag(tag);
    reorderChild(button, kButtonZ);
    button->setScale(1);
    button->setOpacity(255);
    button->setPreferredSize(CCSize(kFavouriteSide, kFavouriteSide));
    // Clamped after the pop: in a full row aimed at its last slot, the slot stays the last one,
    // now free.
    const int slot = std::min(m_nDragSlot, static_cast<int>(m_vecFavourites.size()));
    SetPositionAnimatiaon(button, kSlide, m_vecFavouriteSlots[slot]);
    m_vecFavourites.insert(m_vecFavourites.begin() + slot, {m_sDragBrushName, button});
    clearDrag();
}

// Only the drag state is cleared; the button stays where the caller left it.
void AddBrushPanel::clearDrag() {
    m_pDragButton = nullptr;
    m_sDragBrushName.clear();
    m_nDragSlot = -1;
    m_bDragInsert = false;
}

// ---- done ------------------------------------------------------------------------------------------------

void AddBrushPanel::onDone(CCObject*, CCControlEvent) {
    const std::string path = configFavouriteBrushFile();
    std::vector<std::string> row;
    for (const BRUSH_BUTTON_ITEM& item : m_vecFavourites) row.push_back(item.name);
    const char* selected = getSelectedBrush();
    const std::string selectedName = selected ? selected : "";
    brush_lists::NameList file = brush_lists::readNameList(path);
    const std::vector<std::string> favourites =
        brush_lists::favouritesAfterDone(std::move(file.names), row, selected ? &selectedName : nullptr);
    std::string error;
    // An empty path means there is no folder to write to.
    if (path.empty()) error = "There is no documents folder to keep the favourite brushes in.";
    // Only the start of a longer file was read: rewriting it would cut the rest.
    if (error.empty() && !file.whole)
        error = "The favourite brushes file " + path + " is too long or not a plain file to be read whole; " +
                "it was left as it is.";
    if (error.empty() && !brush_lists::writeBrushNames(path, favourites, &error)) {
        // A failed write that gave no message gets a plain one here.
        if (error.empty()) error = "The favourite brushes could not be written to " + path + ".";
    }
    // The old list stays whole; the panel stays open with the user's choice, to be done again.
    if (!error.empty()) {
        // After the message the panel stays open, and Done can be pressed again.
        CCMessageBox(error.c_str(), kTitle);
        return;
    }
    // The panel finishes and closes only after a successful write.
    donePanel();
    closePanel();
}
