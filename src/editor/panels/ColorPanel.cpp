// The colour panel.
#include "ColorPanel.h"

#include "editor/kit/CIColorItem.h"
#include "editor/kit/CIColorPicker.h"
#include "editor/kit/colour_notifications.h"
#include "editor/kit/kit_pictures.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCSprite.h"

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// The bottom strip's height. The slots, the add button and the separator all sit inside it, and
// the picker starts on its top edge.
constexpr float kStripHeight = 60;
constexpr float kSlotSize = 20;
constexpr float kSlotY = 30;
constexpr float kButtonSize = 20;
constexpr float kBottomHeight = 25;
constexpr float kBottomY = 12;
constexpr float kSeparatorY = 55;
// The swatch sits this far below the title bar; the picker leaves it, and the strip, their room.
constexpr float kSwatchDrop = 15;
// The picker's height is H - b - 60 - 30. This 30 is the room under the title bar where the swatch
// sits, centred 15 below it.
constexpr float kPickerTop = 30;

} // namespace

// The observer is registered before any child exists. Until the first layout fills the row,
// getColorItem returns null for every index, so a slot notification arriving that early does
// nothing.
ColorPanel::ColorPanel() {
    setClassName("ColorPanel");
    CCNotificationCenter::sharedNotificationCenter()->addObserver(
        this, callfuncO_selector(ColorPanel::activeColorItem), kNotificationColorItemActive, nullptr);
}

ColorPanel::~ColorPanel() {
    // Removed first so the notification centre holds no pointer to this panel once it is
    // destroyed.
    CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, kNotificationColorItemActive);
    removeAllChildren();
    if (m_pColorPicker) m_pColorPicker->release();
}

CIColorItem* ColorPanel::getColorItem(int index) const {
    // Negative indices and indices past the row give null, as does every index while the row is
    // still empty.
    return index >= 0 && index < static_cast<int>(m_vecColorItems.size()) ? m_vecColorItems[index] : nullptr;
}

// Called once, by the first setContentSize. Every sprite is optional, and later code checks each
// one for null.
void ColorPanel::makeChildren() {
    m_pCustomColorLayer = CCLayer::create();
    addChild(m_pCustomColorLayer, 1);
    // The swatch starts with the stored colour because a setRGBColor made before this point only
    // stored the channels, since there was no picker yet.
    if ((m_pCurrentColorSprite = CCSprite::create("colorpanel_currentcolor.png"))) {
        m_pCurrentColorSprite->setColor(ccc3(static_cast<unsigned char>(m_nRed),
                                             static_cast<unsigned char>(m_nGreen),
                                             static_cast<unsigned char>(m_nBlue)));
        addChild(m_pCurrentColorSprite, 1);
    }
    if ((m_pCurrentColorFrame = CCSprite::create("colorpanel_currentcolorbg.png")))
        addChild(m_pCurrentColorFrame, 1);
    if ((m_pColorPicker = CIColorPicker::create())) addChild(m_pColorPicker, 1);
    if ((m_pSeparator = CCSprite::create("colorpanel_separator.png"))) addChild(m_pSeparator);

    // The add button exists only when its picture loads; without it nothing calls onColorConfig.
    if (CCScale9Sprite* picture = WholePictureNineSlice("colorpanel_addconfigcolor.png")) {
        m_pAddColorButton = CCControlButton::create(picture);
        m_pAddColorButton->setPreferredSize(CCSize(kButtonSize, kButtonSize));
        m_pAddColorButton->addTargetWithActionForControlEvents(
            this, cccontrol_selector(ColorPanel::onColorConfig), CCControlEventTouchUpInside);
        m_pAddColorButton->setTouchPriority(-10);
        m_pCustomColorLayer->addChild(m_pAddColorButton, 1);
        addToolTip(m_pAddColorButton, "Add custom color");
    }
    for (int i = 0; i < kCustomColorCount; ++i) {
        CIColorItem* item = CIColorItem::create();
        // The tag is the slot index that activeColorItem reads back and checks against the row.
        item->setTag(i);
        item->setContentSize(CCSize(kSlotSize, kSlotSize));
        m_pCustomColorLayer->addChild(item, 1);
        m_vecColorItems.push_back(item);
    }
    if ((m_pBottom = CCSprite::create("colorpanel_bottom.png"))) m_pCustomColorLayer->addChild(m_pBottom);
}

void ColorPanel::setContentSize(const CCSize& size) {
    CIPanel::setContentSize(size);
    removeButtonDone();
    // The strip layer is made in makeChildren, so its absence marks the first layout.
    const bool first = !m_pCustomColorLayer;
    if (first) makeChildren();
    const float w = size.width, h = size.height, bar = getPanelBarHeight();

    m_pCustomColorLayer->setPosition(CCPointZero);
    m_pCustomColorLayer->setContentSize(CCSize(w, kStripHeight));
    const CCPoint swatchCentre(w / 2, h - bar - kSwatchDrop);
    if (m_pCurrentColorSprite) m_pCurrentColorSprite->setPosition(swatchCentre);
    if (m_pCurrentColorFrame) {
        const CCSize swatch = m_pCurrentColorSprite ? m_pCurrentColorSprite->getContentSize() : CCSizeZero;
        // The frame is one pixel wider and taller than the swatch, so it edges it.
        ScaleSpriteTo(m_pCurrentColorFrame, CCSize(swatch.width + 1, swatch.height + 1));
        m_pCurrentColorFrame->setPosition(swatchCentre);
    }
    if (m_pColorPicker) {
        m_pColorPicker->setPosition(CCPoint(0, kStripHeight));
        // For H = 400 and b = 40 the height is 400 - 40 - 60 - 30 = 270. The picker spans y 60 to
        // 330, below the swatch at 345.
        m_pColorPicker->setContentSize(CCSize(w, h - bar - kStripHeight - kPickerTop));
        // Told after its first layout, which reports the black it starts with: the panel's colour already.
        if (first) m_pColorPicker->setColorPickerDelegate(this);
    }
    if (m_pSeparator) {
        ScaleSpriteTo(m_pSeparator, CCSize(w, m_pSeparator->getContentSize().height));
        m_pSeparator->setPosition(CCPoint(w / 2, kSeparatorY));
    }
    if (m_pAddColorButton) m_pAddColorButton->setPosition(CCPoint(w - kButtonSize, kBottomY));
    // Eight equal gaps surround the seven slots. For W = 300: g = (300 - 140) / 8 = 20, slot 0
    // starts at 20, slot 6 at 260 and ends at 280. A width under 140 makes g negative and the
    // slots overlap.
    const float gap = (w - kCustomColorCount * kSlotSize) / (kCustomColorCount + 1);
    for (int i = 0; i < kCustomColorCount; ++i)
        m_vecColorItems[i]->setPosition(CCPoint(kSlotSize * i + (i + 1) * gap, kSlotY));
    if (m_pBottom) {
        ScaleSpriteTo(m_pBottom, CCSize(w, kBottomHeight));
        m_pBottom->setPosition(CCPoint(w / 2, kBottomY));
    }
}

void ColorPanel::colorPickerValueChanged(int r, int g, int b) {
    if (m_pCurrentColorSprite)
        m_pCurrentColorSprite->setColor(ccc3(static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                             static_cast<unsigned char>(b)));
    m_nRed = r;
    m_nGreen = g;
    m_nBlue = b;
    // Posted after the channels are stored, so an observer reading getRGBColor sees the new
    // colour.
    CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationColorPickerValueChanged);
}

void ColorPanel::getRGBColor(int& r, int& g, int& b) const {
    r = m_nRed;
    g = m_nGreen;
    b = m_nBlue;
}

void ColorPanel::setRGBColor(int r, int g, int b) {
    m_nRed = r;
    m_nGreen = g;
    m_nBlue = b;
    // Before the first layout there is no picker and the colour is only stored. Afterwards the
    // picker reports it back through colorPickerValueChanged.
    if (m_pColorPicker)
        m_pColorPicker->setRGBColor(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

// Every colour item in the process posts the one name: only this panel's own slots count (a stray item's
// tag would index past the row).
void ColorPanel::activeColorItem(CCObject* object) {
    auto* item = dynamic_cast<CIColorItem*>(object);
    // An object that is not a colour item gives -1, which getColorItem rejects.
    const int index = item ? item->getTag() : -1;
    if (!item || getColorItem(index) != item) return;
    // The touched slot becomes the next one to fill, so the next addition overwrites it.
    m_nNextCustomColor = m_nActiveCustomColor = index;
    for (int i = 0; i < kCustomColorCount; ++i) m_vecColorItems[i]->setColorItemActive(i == index);
    int r = 0, g = 0, b = 0;
    item->getColorItemRGB(r, g, b);
    setRGBColor(r, g, b);
}

void ColorPanel::onColorConfig(CCObject*, CCControlEvent) {
    const int next = m_nNextCustomColor;
    // Before the first layout the row is empty and slot 0 is already out of range.
    if (next >= static_cast<int>(m_vecColorItems.size())) return;
    if (next != m_nActiveCustomColor) m_vecColorItems[m_nActiveCustomColor]->setColorItemActive(false);
    m_vecColorItems[next]->setColorItemActive(true);
    m_vecColorItems[next]->setColorItemRGB(m_nRed, m_nGreen, m_nBlue);
    m_nActiveCustomColor = next;
    // Wraps after the last slot: filling slot 6 makes slot 0 the next one.
    m_nNextCustomColor = next + 1 == kCustomColorCount ? 0 : next + 1;
}
