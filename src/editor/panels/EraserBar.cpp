// The eraser bar.
#include "EraserBar.h"

#include "BrushLists.h"

#include "editor/kit/BrushDelegate.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCFileUtils.h"
#include "platform/scene/CCSprite.h"

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// One priority for the eraser buttons and the sliders, ahead of the bar's own touch handling.
constexpr int kEraserControlPriority = -10;

} // namespace

EraserBar* EraserBar::create() {
    // Not init(): a layer's init sizes it to the window, and the owner sizes a bar once, as it needs it.
    auto* bar = new EraserBar;
    bar->autorelease();
    return bar;
}

EraserBar::EraserBar() {
    // The name is resolved through the resource search paths. A missing file gives no names.
    readEraserNameFromFile(CCFileUtils::sharedFileUtils()->fullPathForFilename("eraser.txt"));
}

EraserBar::~EraserBar() {
    removeAllChildren();
    m_vecEraserButtons.clear();
    m_vecEraserNames.clear();
}

void EraserBar::readEraserNameFromFile(const std::string& path) {
    // Only the names change; the buttons follow at the next setContentSize.
    m_vecEraserNames = brush_lists::readBrushNames(path);
}

void EraserBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    // Every size change lays the bar out again.
    initUI(size.width, size.height);
}

void EraserBar::initUI(float, float height) {
    for (CCControlButton* button : m_vecEraserButtons) button->removeFromParentAndCleanup(true);
    // The old eraser buttons go first, so the list again holds one button per name with tag equal
    // to its index.
    m_vecEraserButtons.clear();

    const float y = getItemCentreY();
    if (CCSprite* icon = CCSprite::create("tool_eraser.png")) {
        icon->setPosition(CCPoint(getToolIconPositionX(), y));
        addChild(icon);
    }
    // Square buttons 20 shorter than the bar. A height of 60 gives 40.
    const float side = height - 20;
    float x = getFirstSeparatorPositionX();
    for (size_t i = 0; i < m_vecEraserNames.size(); ++i) {
        CCControlButton* button = BrushButton(m_vecEraserNames[i], side);
        button->setTag(static_cast<int>(i));
        x += side + 10; // advanced before the button: the first stands at 60 + side + 10
        button->setPosition(CCPoint(x, y));
        // Grey marks the current eraser, and the current index starts at 0.
        if (i == 0) button->setColor(ccGRAY);
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(EraserBar::selectEraser),
                                                    CCControlEventTouchUpInside);
        button->setTouchPriority(kEraserControlPriority);
        addChild(button, 1);
        m_vecEraserButtons.push_back(button);
    }
    // The separator takes one more step past the last button. With side 40 and first separator x
    // s, two buttons stand at s + 50 and s + 100, and the separator at s + 150.
    const float separatorX = m_vecEraserNames.empty() ? getFirstSeparatorPositionX() : x + side + 10;
    if (CCSprite* separator = CCSprite::create("property_separator.png")) {
        const float own = separator->getContentSize().height;
        // Scaled to 5 less than the bar's height. A picture of zero height gets scale 0 rather
        // than a division by zero.
        separator->setScaleY(own > 0 ? (height - 5) / own : 0.0f);
        separator->setPosition(CCPoint(separatorX, y));
        addChild(separator);
    }
    m_sliders.make(this, this, cccontrol_selector(EraserBar::sliderValueChanged), kEraserControlPriority);
    m_sliders.place(separatorX, y);
}

const std::string* EraserBar::currentName() const { return NameAt(m_vecEraserNames, m_nCurrentEraser); }

void EraserBar::setCurrentEraser() { m_sliders.choose(currentName(), m_pBrushDelegate); }

void EraserBar::setSliderValueFromRecord() { m_sliders.restore(currentName()); }

void EraserBar::selectEraser(CCObject* sender, CCControlEvent) {
    auto* button = dynamic_cast<CCControlButton*>(sender);
    // A sender that is not a button, or the eraser already current, changes nothing.
    if (!button || button->getTag() == m_nCurrentEraser) return;
    // The range check keeps a stale index from reading past the button list.
    if (static_cast<size_t>(m_nCurrentEraser) < m_vecEraserButtons.size())
        m_vecEraserButtons[m_nCurrentEraser]->setColor(ccWHITE);
    // The button's tag indexes the name list, which the button list mirrors.
    m_nCurrentEraser = button->getTag();
    button->setColor(ccGRAY);
    setCurrentEraser();
}

void EraserBar::sliderValueChanged(CCObject* sender, CCControlEvent event) {
    // The sliders pass the change to the delegate and record it under the current eraser's name.
    m_sliders.changed(sender, event, m_pBrushDelegate, currentName());
}
