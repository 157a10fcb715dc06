// The zoom bar.
#include "ZoomBar.h"

#include "panel_create.h"
#include "panel_pictures.h"

#include "editor/host/editor_notifications.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCScale9Sprite.h"
#include "platform/scene/CCSprite.h"

#include <algorithm>
#include <string>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// These bounds match the slider's range and the two ends of the ladder, 20 and 400 %.
constexpr float kMinimumRatio = 0.2f;
constexpr float kMaximumRatio = 4.0f;
constexpr int kZoomButtonPriority = -10;

} // namespace

ZoomBar::~ZoomBar() { removeAllChildren(); }

ZoomBar* ZoomBar::create() { return NewPanel<ZoomBar>(); }

void ZoomBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    initUI(size.width, size.height);
}

void ZoomBar::makeChildren() {
    // Set first so that later layouts only reposition the controls.
    m_bMade = true;
    if ((m_pIcon = CCSprite::create("tool_canvaszoom.png"))) addChild(m_pIcon);
    if ((m_pZoomOutButton = PictureButton("property_zoomout.png", nullptr, this,
                                          cccontrol_selector(ZoomBar::onZoomOut), kZoomButtonPriority)))
        addChild(m_pZoomOutButton, 1);
    if ((m_pZoomInButton = PictureButton("property_zoomin.png", nullptr, this,
                                         cccontrol_selector(ZoomBar::onZoomIn), kZoomButtonPriority)))
        addChild(m_pZoomInButton, 1);
    if ((m_pSeparator = CCSprite::create("property_separator.png"))) addChild(m_pSeparator);
    // The same track picture serves as both background and progress, so the filled part of the
    // track looks like the rest of it.
    m_pZoomSlider = CCControlSlider::create("property_sliderTrack.png", "property_sliderTrack.png",
                                            "property_sliderThumb.png");
    if (m_pZoomSlider) {
        m_pZoomSlider->setMinimumValue(kMinimumRatio);
        m_pZoomSlider->setMaximumValue(kMaximumRatio);
        // m_nRatio starts at 100, so the slider starts at 1.0. This runs before the action is
        // attached, so nothing is posted.
        m_pZoomSlider->setValue(m_nRatio / 100.0f);
        m_pZoomSlider->addTargetWithActionForControlEvents(
            this, cccontrol_selector(ZoomBar::sliderValueChanged), CCControlEventValueChanged);
        m_pZoomSlider->setTouchPriority(kZoomButtonPriority);
        addChild(m_pZoomSlider, 1);
    }
    // Starts as "100%" to match the initial ratio; only showRatio changes it later.
    m_pRatioLabel = CCLabelTTF::create("100%", "Arial", 14);
    m_pRatioLabel->setColor(ccc3(0, 0, 0));
    m_pRatioLabel->setAnchorPoint(CCPoint(0, 0.5f));
    addChild(m_pRatioLabel, 1);
}

void ZoomBar::initUI(float, float height) {
    if (!m_bMade) makeChildren();
    const float y = height / 2 + 1, first = getFirstSeparatorPositionX();
    if (m_pIcon) m_pIcon->setPosition(CCPoint(getToolIconPositionX(), y));
    // The zoom-in picture is drawn at the zoom-out picture's height.
    const CCSize out =
        m_pZoomOutButton ? m_pZoomOutButton->getBackgroundSprite()->getOriginalSize() : CCSizeZero;
    const CCSize in =
        m_pZoomInButton ? m_pZoomInButton->getBackgroundSprite()->getOriginalSize() : CCSizeZero;
    // Keeps the zoom-in picture's aspect: a 30 x 25 picture beside a 24 x 20 zoom-out gets 30 * 20
    // / 25 = 24. A zero height leaves it 0 wide.
    const float inWidth = in.height > 0 ? in.width * out.height / in.height : 0.0f;
    // With first = 60, wo = 24 and w' = 24, the centres fall at x1 = 94, x2 = 118 and x3 = 152.
    const float x1 = first + out.width + 10, x2 = x1 + inWidth, x3 = x2 + inWidth + 10;
    if (m_pZoomOutButton) {
        m_pZoomOutButton->setPreferredSize(out);
        m_pZoomOutButton->setPosition(CCPoint(x1, y));
    }
    if (m_pZoomInButton) {
        m_pZoomInButton->setPreferredSize(CCSize(inWidth, out.height));
        m_pZoomInButton->setPosition(CCPoint(x2, y));
    }
    if (m_pSeparator) {
        const float own = m_pSeparator->getContentSize().height;
        // Stretches the separator to 5 points less than the bar's height: a 30-point picture in a
        // 40-point bar scales by 35/30. A zero-height picture is scaled to 0.
        m_pSeparator->setScaleY(own > 0 ? (height - 5) / own : 0.0f);
        m_pSeparator->setPosition(CCPoint(x3, y));
    }
    // The track's width spaces out the slider and the label; without a slider, both use 0.
    const float track = m_pZoomSlider ? m_pZoomSlider->getBackgroundSprite()->getContentSize().width : 0.0f;
    const float x4 = x3 + track / 2 + 10;
    if (m_pZoomSlider) m_pZoomSlider->setPosition(CCPoint(x4, y));
    // The label is anchored at its left edge, so the text grows to the right as the percentage
    // gains digits.
    m_pRatioLabel->setPosition(CCPoint(x4 + track / 2 + 10, y));
}

void ZoomBar::showRatio(int ratio) {
    // A ratio of 150 shows as "150%".
    if (m_pRatioLabel) m_pRatioLabel->setString((std::to_string(ratio) + "%").c_str());
}

void ZoomBar::sliderValueChanged(CCObject*, CCControlEvent) {
    if (!m_pZoomSlider) return;
    // In single precision: 0.8 gives 80, 1.239 gives 123.
    const float percent = m_pZoomSlider->getValue() * 100.0f;
    m_nRatio = static_cast<int>(percent);
    showRatio(m_nRatio);
    // The CCInteger is autoreleased; observers receive it synchronously within postNotification.
    CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationZoomValue,
                                                                       CCInteger::create(m_nRatio));
}

void ZoomBar::stepTo(int ratio) {
    m_nRatio = ratio;
    // The slider's setValue fires sliderValueChanged, which recomputes m_nRatio from the float and
    // posts.
    if (m_pZoomSlider) m_pZoomSlider->setValue(static_cast<float>(ratio) / 100.0f);
    // Assigned again after the slider's action, so m_nRatio holds the exact ladder value whatever
    // the float round trip gave.
    m_nRatio = ratio;
    showRatio(ratio);
    CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationZoomValue,
                                                                       CCInteger::create(ratio));
}

void ZoomBar::onZoomOut(CCObject*, CCControlEvent) {
    // At or below the ladder's bottom, nothing is stepped or posted. A ratio of 30 reached by
    // dragging still steps out to 20.
    if (m_nRatio <= s_ratioStandard.front()) return;
    stepTo(getNextRatio(m_nRatio, false));
}

void ZoomBar::onZoomIn(CCObject*, CCControlEvent) {
    // A ratio of 350 reached by dragging steps in to 400.
    if (m_nRatio >= s_ratioStandard.back()) return;
    stepTo(getNextRatio(m_nRatio, true));
}

int ZoomBar::getNextRatio(int ratio, bool up) {
    if (up) {
        // upper_bound finds the first value strictly above, so a ratio already on the ladder moves
        // on: 100 goes up to 150.
        const auto next = std::upper_bound(s_ratioStandard.begin(), s_ratioStandard.end(), ratio);
        return next != s_ratioStandard.end() ? *next : s_ratioStandard.back();
    }
    // lower_bound finds the first value not below, and the one before it is strictly below: 100
    // goes down to 80, and 10 stays at 20.
    const auto next = std::lower_bound(s_ratioStandard.begin(), s_ratioStandard.end(), ratio);
    return next != s_ratioStandard.begin() ? *(next - 1) : s_ratioStandard.front();
}

void ZoomBar::setUIValue(CCObject*) {
    m_nRatio = 100;
    // The slider's action posts 100 %. The label is also written here for the case where no slider
    // exists.
    if (m_pZoomSlider) m_pZoomSlider->setValue(1.0f);
    showRatio(100);
}

void ZoomBar::setZoomRatio(float ratio) {
    // Without a slider, nothing changes, m_nRatio included.
    if (m_pZoomSlider) m_pZoomSlider->setValue(ratio);
}

float ZoomBar::getZoomRatio() const { return m_pZoomSlider ? m_pZoomSlider->getValue() : m_nRatio / 100.0f; }
