// The brush bar.
#include "BrushesBar.h"

#include "BrushLists.h"

#include "editor/host/editor_notifications.h"
#include "editor/host/file_utils.h"
#include "editor/kit/BrushDelegate.h"
#include "editor/kit/kit_pictures.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCMoveTo.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCScale9Sprite.h"
#include "platform/scene/CCSprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// A lower touch priority value gets a touch first. So the replace button and the sliders (-12) see
// a touch before the bar (-11), and the bar sees it before its favourite buttons (-10).
constexpr int kBarPriority = -11;
constexpr int kFavouritePriority = -10;
constexpr int kBrushControlPriority = -12;
// The eighth slot, index 7, is the one that holds the brush picked in the favourite brush panel's
// tabs.
constexpr int kEighthSlot = static_cast<int>(brush_lists::kFavouriteCount) - 1;
// A button counts as standing on a slot when its x is within 0.1 point of the slot's centre.
constexpr float kSlotTolerance = 0.1f;
constexpr float kDragScale = 0.45f;
// Half of full opacity (255), used for the drag copy.
constexpr unsigned char kDragOpacity = 128;
constexpr float kMakeWaySeconds = 0.2f;
// The wait after a drop before DelayProcess reads the slots. It outlasts the 0.2-second make-way
// moves, so the buttons stand on their slot centres by then.
constexpr float kWriteDelaySeconds = 0.9f;

} // namespace

BrushesBar* BrushesBar::create() {
    // Not init(): a layer's init sizes it to the window, and the owner sizes a bar once, as it needs it.
    auto* bar = new BrushesBar;
    bar->autorelease();
    return bar;
}

// The favourites are read here, before any sizing, because setContentSize makes one slot per name
// already held.
BrushesBar::BrushesBar() : m_sFavouriteFile(configFavouriteBrushFile()) {
    setTouchPriority(kBarPriority);
    readBrushNameFromFile(m_sFavouriteFile);
}

BrushesBar::~BrushesBar() {
    removeAllChildren();
    m_pBrushDelegate = nullptr;
    m_vecBrushButtons.clear();
    m_vecBrushNames.clear();
    m_vecSlotPositions.clear();
}

void BrushesBar::readBrushNameFromFile(const std::string& path) {
    brush_lists::NameList list = brush_lists::readNameList(path);
    m_vecBrushNames = std::move(list.names);
    m_bNamesWhole = list.whole;
}

// ---- layout ----

void BrushesBar::setContentSize(const CCSize& size) {
    // The tool icon is made on the first sizing only and just moved on later ones.
    CIBar::setContentSize(size);
    const float y = getItemCentreY();
    if (!m_pToolIcon && (m_pToolIcon = CCSprite::create("tool_brush.png"))) addChild(m_pToolIcon);
    if (m_pToolIcon) m_pToolIcon->setPosition(CCPoint(getToolIconPositionX(), y));

    forgetButtons();
    m_vecSlotPositions.clear();
    // Slot i is centred i + 1 steps right of the first separator. For example, a bar 50 high has a
    // step of 40, and with the separator at 100 the eight slots fall at 140, 180, and so on up to
    // 420.
    const float step = size.height - 10;
    // There are at most eight slots, and fewer when the file holds fewer names. refreshBrushes
    // reuses these slots and does not add to them.
    for (size_t i = 0; i < brush_lists::kFavouriteCount && i < m_vecBrushNames.size(); ++i) {
        const CCPoint slot(getFirstSeparatorPositionX() + (i + 1) * step, y);
        m_vecSlotPositions.push_back(slot);
        CCControlButton* button = makeFavourite(static_cast<int>(i), slot);
        if (i == 0) button->setColor(ccGRAY);
    }
    // The replace button, the separator and the sliders follow the last favourite, so they shift
    // with the number of buttons made.
    placeFixedItems(static_cast<int>(m_vecBrushButtons.size()));
}

void BrushesBar::placeFixedItems(int buttons) {
    const float h = getContentSize().height, y = getItemCentreY(), step = h - 10;
    const float x0 = getFirstSeparatorPositionX();
    if (!m_pReplaceButton) {
        m_pReplaceButton = CCControlButton::create(NineSliceFromPicture(
            "property_brush_replace.png", [](float w, float ht) { return CCRect(0, 0, w, ht); }));
        if (m_pReplaceButton) {
            m_pReplaceButton->addTargetWithActionForControlEvents(
                this, cccontrol_selector(BrushesBar::replaceBrush), CCControlEventTouchUpInside);
            m_pReplaceButton->setTouchPriority(kBrushControlPriority);
            addChild(m_pReplaceButton, 1);
        }
    }
    if (m_pReplaceButton) {
        m_pReplaceButton->setPreferredSize(CCSize(h - 20, h - 20));
        // With eight buttons, a step of 40 and the first separator at 100, the replace button sits
        // at 460 and the second separator at 500, where the sliders start.
        m_pReplaceButton->setPosition(CCPoint(x0 + (buttons + 1) * step, y));
    }
    const float separatorX = x0 + (buttons + 2) * step;
    if (!m_pSeparator && (m_pSeparator = CCSprite::create("property_separator.png"))) addChild(m_pSeparator);
    if (m_pSeparator) {
        const float own = m_pSeparator->getContentSize().height;
        // Stretches the separator to h - 5 points. A picture of zero height gets scale 0 instead
        // of a division by zero.
        m_pSeparator->setScaleY(own > 0 ? (h - 5) / own : 0.0f);
        m_pSeparator->setPosition(CCPoint(separatorX, y));
    }
    // make acts on the first call only, while place runs on every sizing because the separator
    // moves.
    m_sliders.make(this, this, cccontrol_selector(BrushesBar::sliderValueChanged), kBrushControlPriority);
    m_sliders.place(separatorX, y);
}

CCControlButton* BrushesBar::makeFavourite(int index, const CCPoint& position) {
    // The tag is the index of the name in m_vecBrushNames, not the slot. A drag moves the button
    // but keeps its tag.
    CCControlButton* button = BrushButton(m_vecBrushNames[index], getContentSize().height - 20);
    button->setTag(index);
    button->setPosition(position);
    button->addTargetWithActionForControlEvents(this, cccontrol_selector(BrushesBar::selectBrush),
                                                CCControlEventTouchUpInside | CCControlEventTouchDragInside);
    button->setTouchPriority(kFavouritePriority);
    addChild(button, 1);
    // Callers make indices in order from 0 after forgetButtons, or replace an existing one
    // (addBrush), so push_back lands at `index`.
    if (static_cast<size_t>(index) < m_vecBrushButtons.size())
        m_vecBrushButtons[index] = button;
    else
        m_vecBrushButtons.push_back(button);
    return button;
}

// ---- the current favourite ----

const std::string* BrushesBar::currentName() const { return NameAt(m_vecBrushNames, m_nCurrentBrush); }

void BrushesBar::setCurrentBrush() { m_sliders.choose(currentName(), m_pBrushDelegate); }

void BrushesBar::setSliderValueFromRecord() { m_sliders.restore(currentName()); }

void BrushesBar::sliderValueChanged(CCObject* sender, CCControlEvent event) {
    m_sliders.changed(sender, event, m_pBrushDelegate, currentName());
}

void BrushesBar::selectBrush(CCObject* sender, CCControlEvent event) {
    auto* button = dynamic_cast<CCControlButton*>(sender);
    if (!button) return;
    // A drag inside starts the drag copy once; later drag events are ignored while the copy
    // exists.
    if (event == CCControlEventTouchDragInside) {
        if (!m_pDragSprite) startDrag(button);
        return;
    }
    if (event != CCControlEventTouchUpInside) return;
    if (static_cast<size_t>(m_nCurrentBrush) < m_vecBrushButtons.size())
        m_vecBrushButtons[m_nCurrentBrush]->setColor(ccWHITE);
    m_nCurrentBrush = button->getTag();
    button->setColor(ccGRAY);
    setCurrentBrush();
}

void BrushesBar::replaceBrush(CCObject*, CCControlEvent) {
    // Returns null when the bar has fewer than eight slots or nothing visible stands on the
    // eighth. In that case the panel is not opened.
    CCControlButton* eighth = getButtonFromPos(kEighthSlot, 0);
    if (!eighth) return;
    eighth->setHighlighted(true);
    selectBrush(eighth, CCControlEventTouchUpInside);
    // The eighth brush is now current, so a name later passed to addBrush replaces it.
    CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationActiveAddBrushPanel);
}

void BrushesBar::addBrush(const std::string& name) {
    // A name already among the favourites is not added twice. Nothing happens without a current
    // brush that has a button.
    if (isBrushInVector(name) != -1) return;
    if (!currentName() || static_cast<size_t>(m_nCurrentBrush) >= m_vecBrushButtons.size()) return;
    m_vecBrushNames[m_nCurrentBrush] = name;
    writeFavourites(m_vecBrushNames);
    CCControlButton* old = m_vecBrushButtons[m_nCurrentBrush];
    // m_pTouchedButton must not keep pointing at the button about to be removed, because the touch
    // handlers call it.
    if (old == m_pTouchedButton) m_pTouchedButton = nullptr;
    const CCPoint position = old->getPosition();
    old->removeFromParentAndCleanup(true);
    // The new button takes the old one's position and the current index, and is greyed as the
    // current brush.
    makeFavourite(m_nCurrentBrush, position)->setColor(ccGRAY);
    if (m_pBrushDelegate) m_pBrushDelegate->setBrush(name.c_str());
    setSliderValueFromRecord();
}

void BrushesBar::refreshBrushes() {
    forgetButtons();
    readBrushNameFromFile(m_sFavouriteFile);
    // Only the slots laid out when the bar was sized exist: names past them get no button.
    for (size_t i = 0; i < m_vecBrushNames.size() && i < m_vecSlotPositions.size(); ++i)
        makeFavourite(static_cast<int>(i), m_vecSlotPositions[i]);
    // With all eight buttons, the eighth (the tab pick) becomes current; otherwise the first one
    // does. With no buttons, nothing is selected.
    if (m_vecBrushButtons.size() == brush_lists::kFavouriteCount)
        selectBrush(m_vecBrushButtons[kEighthSlot], CCControlEventTouchUpInside);
    else if (!m_vecBrushButtons.empty())
        selectBrush(m_vecBrushButtons[0], CCControlEventTouchUpInside);
}

void BrushesBar::forgetButtons() {
    for (CCControlButton* button : m_vecBrushButtons) button->removeFromParentAndCleanup(true);
    m_vecBrushButtons.clear();
    m_pTouchedButton = nullptr; // a touch under way loses its button, and a drag its copy
    m_nDragFromSlot = m_nDragToSlot = -1;
    if (m_pDragSprite) {
        m_pDragSprite->removeFromParentAndCleanup(true);
        m_pDragSprite = nullptr;
    }
}

// Returns the index of the first matching name, or -1 when the name is not a favourite.
int BrushesBar::isBrushInVector(const std::string& name) const {
    const auto found = std::find(m_vecBrushNames.begin(), m_vecBrushNames.end(), name);
    return found == m_vecBrushNames.end() ? -1 : static_cast<int>(found - m_vecBrushNames.begin());
}

// ---- slots ----

int BrushesBar::getButtonIndex(CCNode* button) const {
    // Finds the slot by x alone, within kSlotTolerance. A button away from every slot centre, as
    // during a make-way move, gives -1.
    if (!button) return -1;
    for (size_t i = 0; i < m_vecSlotPositions.size(); ++i)
        if (std::fabs(button->getPosition().x - m_vecSlotPositions[i].x) < kSlotTolerance)
            return static_cast<int>(i);
    return -1;
}

// Compared with the slot's own x, as getButtonIndex does: a bar whose slot centres fall between whole
// points still finds its buttons.
CCControlButton* BrushesBar::getButtonFromPos(int slot, int n) const {
    if (slot < 0 || static_cast<size_t>(slot) >= m_vecSlotPositions.size()) return nullptr;
    const float x = m_vecSlotPositions[slot].x;
    for (CCControlButton* button : m_vecBrushButtons) {
        // Hidden buttons, such as the one being dragged, are skipped. n counts down, so n = 1
        // finds a second button sharing the slot.
        if (!button->isVisible() || std::fabs(button->getPosition().x - x) >= kSlotTolerance) continue;
        if (n-- == 0) return button;
    }
    return nullptr;
}

// ---- touches and the drag ----

bool BrushesBar::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    // Every touch inside the bar is claimed. The first favourite button that accepts it is kept,
    // so moves, ends and cancels are passed to it by hand.
    if (!containsTouchLocation(touch)) return false;
    for (size_t i = 0; i < brush_lists::kFavouriteCount && i < m_vecBrushButtons.size(); ++i) {
        if (m_vecBrushButtons[i]->ccTouchBegan(touch, event)) {
            m_pTouchedButton = m_vecBrushButtons[i];
            break;
        }
    }
    return true;
}

void BrushesBar::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    // Passing the move on lets the button send its drag inside event, which reaches selectBrush
    // and starts the drag.
    if (m_pTouchedButton) m_pTouchedButton->ccTouchMoved(touch, event);
    if (!m_pDragSprite) return;
    const CCPoint point = convertTouchToNodeSpace(touch);
    m_pDragSprite->setPosition(point);
    MoveBrushButtonsWhileDrag(point);
}

void BrushesBar::ccTouchEnded(CCTouch* touch, CCEvent* event) { finishTouch(touch, event, false); }

void BrushesBar::ccTouchCancelled(CCTouch* touch, CCEvent* event) { finishTouch(touch, event, true); }

void BrushesBar::finishTouch(CCTouch* touch, CCEvent* event, bool cancelled) {
    if (CCControlButton* button = m_pTouchedButton) {
        button->setVisible(true);
        // A drop on another slot snaps the button to that slot and schedules the write. This
        // happens whether the touch ended or was cancelled.
        if (m_nDragToSlot >= 0 && m_nDragToSlot != m_nDragFromSlot &&
            static_cast<size_t>(m_nDragToSlot) < m_vecSlotPositions.size()) {
            button->setPosition(m_vecSlotPositions[m_nDragToSlot]);
            scheduleOnce(schedule_selector(BrushesBar::DelayProcess), kWriteDelaySeconds);
        }
        if (cancelled)
            button->ccTouchCancelled(touch, event);
        else
            button->ccTouchEnded(touch, event);
        m_pTouchedButton = nullptr;
        m_nDragFromSlot = m_nDragToSlot = -1;
    }
    if (m_pDragSprite) {
        m_pDragSprite->removeFromParentAndCleanup(true);
        m_pDragSprite = nullptr;
    }
}

void BrushesBar::startDrag(CCControlButton* button) {
    const int slot = getButtonIndex(button);
    // Only the current brush's button can be dragged, and only while it stands on a slot.
    if (button->getTag() != m_nCurrentBrush || slot == -1) return;
    m_pDragSprite = BrushPicture(m_vecBrushNames[m_nCurrentBrush]);
    m_pDragSprite->setScale(kDragScale);
    m_pDragSprite->setOpacity(kDragOpacity);
    m_pDragSprite->setPosition(button->getPosition());
    addChild(m_pDragSprite, 2);
    button->setVisible(false);
    // From and to both start at the button's own slot, so a drop without moving changes nothing.
    m_nDragFromSlot = m_nDragToSlot = slot;
}

// The slot to take is the last one whose centre lies at or left of the touch (the first one when the touch
// is left of every slot): a touch right on a slot's centre takes that slot.
void BrushesBar::MoveBrushButtonsWhileDrag(const CCPoint& point) {
    const int slots = static_cast<int>(m_vecSlotPositions.size());
    if (slots == 0) return;
    // For example, with slots at 140 through 420, a drag from slot 2 and the touch at x 305: k is
    // 4, so the buttons in slots 3 and 4 move to 2 and 3. Slot 4 is left for the drop, and the
    // hidden dragged button is not moved.
    int k = 0;
    for (int i = 0; i < slots; ++i)
        if (m_vecSlotPositions[i].x <= point.x) k = i;
    const int j = m_nDragToSlot;
    // If k equals the current target, no move is needed; j below 0 means no drag is under way.
    if (k == j || j < 0) return;
    const auto makeWay = [this](int from, int to) {
        if (CCControlButton* button = getButtonFromPos(from, 0))
            button->runAction(CCMoveTo::create(kMakeWaySeconds, m_vecSlotPositions[to]));
    };
    if (j < k)
        for (int s = j + 1; s <= k; ++s) makeWay(s, s - 1);
    else
        for (int s = k; s <= j - 1; ++s) makeWay(s, s + 1);
    m_nDragToSlot = k;
}

void BrushesBar::DelayProcess(float) {
    const int slots = static_cast<int>(m_vecSlotPositions.size());
    // A slot with a second visible button gives that button to the first slot that has none.
    for (int a = 0; a < slots; ++a) {
        CCControlButton* second = getButtonFromPos(a, 1);
        if (!second) continue;
        for (int s = 0; s < slots; ++s) {
            if (getButtonFromPos(s, 0)) continue;
            second->setPosition(m_vecSlotPositions[s]);
            break;
        }
    }
    // names[i] becomes the name, read through its tag, of the button now in slot i. For example,
    // A, B, C, D with A dropped on slot 2 are written B, C, A, D. Slots without a button,
    // m_vecBrushNames and the tags keep the old order.
    std::vector<std::string> names = m_vecBrushNames;
    for (size_t i = 0; i < names.size() && i < brush_lists::kFavouriteCount; ++i)
        if (CCControlButton* button = getButtonFromPos(static_cast<int>(i), 0))
            names[i] = m_vecBrushNames[button->getTag()];
    writeFavourites(names);
}

void BrushesBar::writeFavourites(const std::vector<std::string>& names) {
    if (m_sFavouriteFile.empty()) return; // no documents folder: nothing to keep the list in
    // The names are only the start of a longer (or unreadable) file: written back, they would cut it.
    if (!m_bNamesWhole) {
        std::fprintf(stderr,
                     "The favourite brushes were not saved: %s was not read whole and is left as it is\n",
                     m_sFavouriteFile.c_str());
        return;
    }
    std::string error;
    // A failure is only reported; the bar keeps its names and buttons as they are.
    if (!brush_lists::writeBrushNames(m_sFavouriteFile, names, &error))
        std::fprintf(stderr, "The favourite brushes could not be saved: %s\n", error.c_str());
}
