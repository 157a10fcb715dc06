// The HSV colour picker.
#include "CIColorPicker.h"

#include "CIColorPickerDelegate.h"
#include "CIControlSlider.h"
#include "kit_pictures.h"

#include "platform/scene/CCControlUtils.h"
#include "platform/scene/CCSprite.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// The slider's frame and the disc leave this much room on the right for the slider.
constexpr float kSliderRoom = 35;
constexpr float kSliderInset = 17;
constexpr float kDiscMargin = 20;

// A channel times 255 is cut to a whole number, after a slack of 1e-4: an 8-bit channel that went to
// HSV and back arrives a hair below its value (67.99999...), and the brightness travels through the
// slider as a float, which may take up to about 1.5e-5 more off a channel. Without the slack half of all
// 8-bit colours would come back one lower in a channel; with it every one comes back exactly, and a
// channel of 0.999 still gives 254.
constexpr double kChannelSlack = 1e-4;

int CutChannel(double channel) {
    const double scaled = channel * 255.0 + kChannelSlack;
    return static_cast<int>(std::clamp(scaled, 0.0, 255.0));
}

ccColor3B CutColor(const RGBA& colour) {
    return ccc3(static_cast<unsigned char>(CutChannel(colour.r)),
                static_cast<unsigned char>(CutChannel(colour.g)),
                static_cast<unsigned char>(CutChannel(colour.b)));
}

} // namespace

CIColorPicker* CIColorPicker::create() {
    auto* picker = new CIColorPicker;
    if (!picker->init()) {
        picker->release();
        return nullptr;
    }
    return picker;
}

bool CIColorPicker::init() {
    if (!CCLayer::init()) return false;
    m_dHue = m_dSaturation = m_dValue = 0.0;
    setTouchEnabled(true);
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(-5);
    return true;
}

void CIColorPicker::makeChildren() {
    m_bMade = true;
    if ((m_pDisc = CCSprite::create("colour.png"))) addChild(m_pDisc, 1);
    if ((m_pSlider = CIControlSlider::create("slider.png", "slider.png", "hdt-1.png"))) {
        m_pSlider->setAnchorPoint(CCPoint(0.5f, 0.5f));
        m_pSlider->setMinimumValue(0);
        m_pSlider->setMaximumValue(1);
        addChild(m_pSlider, 1);
        m_pSlider->addTargetWithActionForControlEvents(this, cccontrol_selector(CIColorPicker::valueChanged),
                                                       CCControlEventValueChanged);
        m_pSlider->setTouchPriority(-10);
        if ((m_pSliderFrame = CCSprite::create("cicolorpicker_sliderbg.png"))) addChild(m_pSliderFrame, 0);
    }
    if ((m_pDot = CCSprite::create("dian.png"))) addChild(m_pDot, 1);
}

void CIColorPicker::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    if (!m_bMade) makeChildren();
    const float w = size.width, h = size.height;
    if (m_pDisc) {
        const float diameter = std::max(0.0f, std::min(w - kSliderRoom, h) - kDiscMargin);
        const float pictureWidth = m_pDisc->getContentSize().width;
        m_pDisc->setScale(pictureWidth > 0 ? diameter / pictureWidth : 0.0f);
        m_pDisc->setPosition(CCPoint((w - kSliderRoom) / 2, h / 2));
    }
    const CCPoint sliderCentre(w - kSliderInset, h / 2);
    if (m_pSlider) m_pSlider->setPosition(sliderCentre);
    if (m_pSliderFrame) {
        const CCSize track = m_pSlider->getBackgroundSprite()->getContentSize();
        ScaleSpriteTo(m_pSliderFrame, CCSize(track.width + 2, track.height + 2));
        m_pSliderFrame->setPosition(sliderCentre);
    }
    if (m_pDot) m_pDot->setPosition(discCentre());
    if (m_pSlider) m_pSlider->setValue(static_cast<float>(m_dValue));
}

CCPoint CIColorPicker::discCentre() const { return m_pDisc ? m_pDisc->getPosition() : CCPointZero; }

float CIColorPicker::discRadius() const { return m_pDisc ? m_pDisc->boundingBox().size.width / 2 : 0.0f; }

bool CIColorPicker::ccTouchBegan(CCTouch* touch, CCEvent*) {
    return checkSliderPosition(convertTouchToNodeSpace(touch));
}

void CIColorPicker::ccTouchMoved(CCTouch* touch, CCEvent*) {
    checkSliderPosition(convertTouchToNodeSpace(touch));
}

void CIColorPicker::setRGBColor(float r, float g, float b) {
    const HSV hsv = CCControlUtils::HSVfromRGB(RGBA{r / 255.0, g / 255.0, b / 255.0, 1.0});
    m_dHue = hsv.h;
    m_dSaturation = hsv.s;
    m_dValue = hsv.v;
    updateControlPicker();
}

void CIColorPicker::getRGBColor(float* r, float* g, float* b) const {
    const RGBA colour = CCControlUtils::RGBfromHSV(HSV{m_dHue, m_dSaturation, m_dValue});
    *r = static_cast<float>(colour.r * 255.0);
    *g = static_cast<float>(colour.g * 255.0);
    *b = static_cast<float>(colour.b * 255.0);
}

// A hue that is not a number (a grey) puts the dot at angle 0; black's -1 and every grey have saturation
// 0, so the dot sits on the centre anyway.
void CIColorPicker::updateControlPicker() {
    const double angle = std::isnan(m_dHue) ? 0.0 : m_dHue / 360.0 * 2.0 * std::numbers::pi;
    const double reach = discRadius() * m_dSaturation;
    const CCPoint centre = discCentre();
    if (m_pDot)
        m_pDot->setPosition(CCPoint(static_cast<float>(centre.x + std::cos(angle) * reach),
                                    static_cast<float>(centre.y + std::sin(angle) * reach)));
    if (m_pSlider) m_pSlider->setValue(static_cast<float>(m_dValue));
    tintSlider();
    report();
}

void CIColorPicker::valueChanged(CCObject*, CCControlEvent) {
    m_dValue = m_pSlider->getValue();
    brightnessChanged(static_cast<float>(m_dValue));
    report();
}

void CIColorPicker::brightnessChanged(float x) {
    if (!m_pDisc) return;
    const auto grey = static_cast<unsigned char>(CutChannel(x));
    m_pDisc->setColor(ccc3(grey, grey, grey));
}

bool CIColorPicker::checkSliderPosition(const CCPoint& point) {
    if (!m_pDisc) return false;
    const CCPoint centre = discCentre();
    if (std::hypot(point.x - centre.x, point.y - centre.y) > discRadius()) return false;
    if (m_pDot) m_pDot->setPosition(point);
    updateSliderPosition(point);
    return true;
}

void CIColorPicker::updateSliderPosition(const CCPoint& point) {
    const CCPoint centre = discCentre();
    const double dx = point.x - centre.x, dy = point.y - centre.y;
    double hue = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
    if (hue < 0.0) hue += 360.0;
    if (hue >= 360.0) hue -= 360.0; // a hair below 0 turns into 360 when the turn is added
    m_dHue = hue;
    const double radius = discRadius();
    m_dSaturation = radius > 0 ? std::min(std::hypot(dx, dy) / radius, 1.0) : 0.0;
    tintSlider();
    report();
}

void CIColorPicker::tintSlider() {
    if (!m_pSlider) return;
    const ccColor3B full = CutColor(CCControlUtils::RGBfromHSV(HSV{m_dHue, m_dSaturation, 1.0}));
    m_pSlider->getBackgroundSprite()->setColor(full);
    m_pSlider->getProgressSprite()->setColor(full);
}

void CIColorPicker::report() {
    if (!m_pDelegate) return;
    const RGBA colour = CCControlUtils::RGBfromHSV(HSV{m_dHue, m_dSaturation, m_dValue});
    m_pDelegate->colorPickerValueChanged(CutChannel(colour.r), CutChannel(colour.g), CutChannel(colour.b));
}
