// The image filter bar.
#include "ImageFiltersBar.h"

#include "CanvasServices.h"
#include "panel_labels.h"

#include "editor/host/editor_notifications.h"
#include "editor/kit/CCMyControlSlider.h"
#include "editor/kit/ColorPanelMac.h"
#include "editor/kit/kit_pictures.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCSprite.h"

#include <string>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// The pictures are loaded by file name. Each control that uses one is created only when the
// picture loads.
constexpr const char* kToolPicture = "tool_image.png";
constexpr const char* kComboBackgroundPicture = "image_combox_bg.png";
constexpr const char* kComboButtonPicture = "image_combox_btn.png";
constexpr const char* kSliderTrackPicture = "property_sliderTrack.png";
constexpr const char* kSliderThumbPicture = "property_sliderThumb.png";
constexpr const char* kColorButtonPicture = "text_fontColor.png";
constexpr const char* kNameFont = "Arial-BoldMT";
constexpr float kNameFontSize = 14;
constexpr const char* kParamFont = "Arial";
constexpr float kParamFontSize = 12;
// The background starts at x0 + 15 and is 164 wide, so it ends at x0 + 179, which is kComboExtent.
// The combo button at x0 + 166 sits inside that span.
constexpr float kComboWidth = 164;
constexpr float kComboButtonWidth = 25;
// The combo box takes the first 179 points after the separator; the parameter columns are measured
// from the director's visible width less the combo box, its button and the separator's 60.
constexpr float kComboExtent = 179;
// The sum is 179, the same as kComboExtent. With the separator at 60 and a visible width of 1140,
// a column is d = (1140 - 179 - 60) / 9 ≈ 100.1 points.
constexpr float kColumnsMargin = 15 + 25 + 139;
// Shared by the combo button, the sliders and the colour buttons. A negative cocos2d touch
// priority is offered a touch before handlers at the default 0.
constexpr int kFilterControlPriority = -10;

// Returns null when the label cannot be made, and every caller checks for that.
CCLabelTTF* Label(const char* text, const char* font, float size) {
    CCLabelTTF* label = CCLabelTTF::create(text, font, size);
    if (label) label->setColor(ccBLACK);
    return label;
}

// A value of the canvas view's dictionary, or `fallback` when the key is missing or of another type.
template <class Boxed, class Value>
Value Lookup(const CCDictionary* values, const std::string& key, Value fallback) {
    // A missing key, a null dictionary and a value boxed in another class all give a null here.
    // For example, "index" posted as a CCFloat falls back to -1.
    const auto* boxed = values ? dynamic_cast<const Boxed*>(values->objectForKey(key)) : nullptr;
    // The boxed value is converted to the caller's type. A CCInteger channel of 300 stays 300
    // here, and the caller masks it.
    return boxed ? static_cast<Value>(boxed->getValue()) : fallback;
}

// RGB and RGBA parameters are treated alike: both read and write the packed 0x00BBGGRR value.
bool IsColorType(int type) { return type == PARAM_TYPE_RGBA || type == PARAM_TYPE_RGB; }

} // namespace

// No init step runs. The caller must keep the autoreleased bar, usually by adding it as a child,
// before the pool drains.
ImageFiltersBar* ImageFiltersBar::create() {
    auto* bar = new ImageFiltersBar;
    bar->autorelease();
    return bar;
}

ImageFiltersBar::ImageFiltersBar() = default;

ImageFiltersBar::~ImageFiltersBar() {
    // The colour panel bridge is destroyed before the children it was opened from are removed.
    m_pColorPanel.reset();
    removeAllChildren();
}

void ImageFiltersBar::setContentSize(const CCSize& size) {
    CIBar::setContentSize(size);
    // Each resize lays the bar out again. initUI creates children only once, so repeated calls
    // just reposition.
    initUI(size.width, size.height);
}

void ImageFiltersBar::setCatalogue(const ImageFilterCatalogue* catalogue) {
    // A null argument falls back to the engine's catalogue, so m_pCatalogue is never null.
    m_pCatalogue = catalogue ? catalogue : &ImageFilterCatalogue::engine();
}

void ImageFiltersBar::initUI(float w, float h) {
    const float x0 = getFirstSeparatorPositionX();
    const float y = h / 2 + 1;
    // The container is added last, so its presence marks a finished first pass. Later calls skip
    // creation and only move things.
    if (!getChildByTag(kTagImageFiltersContainer)) {
        if (CCSprite* icon = CCSprite::create(kToolPicture)) addChild(icon, 1, kTagImageFiltersToolIcon);
        if (CCScale9Sprite* background = WholePictureNineSlice(kComboBackgroundPicture)) {
            background->setPreferredSize(CCSize(kComboWidth, background->getOriginalSize().height));
            background->setAnchorPoint(CCPoint(0, 0.5f));
            addChild(background, 1, kTagImageFiltersComboBackground);
        }
        if (CCLabelTTF* name = Label(kImageFilterNone, kNameFont, kNameFontSize)) {
            name->setAnchorPoint(CCPoint(0, 0.5f));
            addChild(name, 1, kTagImageFiltersName);
        }
        if (CCScale9Sprite* picture = WholePictureNineSlice(kComboButtonPicture)) {
            CCControlButton* button = CCControlButton::create(picture);
            button->setAdjustBackgroundImage(false);
            button->setPreferredSize(CCSize(kComboButtonWidth, picture->getOriginalSize().height));
            button->setTouchPriority(kFilterControlPriority);
            button->addTargetWithActionForControlEvents(
                this, cccontrol_selector(ImageFiltersBar::onComboButton), CCControlEventTouchUpInside);
            addChild(button, 1, kTagImageFiltersComboButton);
        }
        // The container is an empty sprite that only parents the parameter controls. Its children
        // are placed from its lower-left corner, that is, from x0 + 179 in the bar.
        addChild(CCSprite::create(), 1, kTagImageFiltersContainer);
    }
    if (CCNode* icon = getChildByTag(kTagImageFiltersToolIcon)) icon->setPosition(CCPoint(x0 / 2, y));
    if (CCNode* background = getChildByTag(kTagImageFiltersComboBackground))
        background->setPosition(CCPoint(x0 + 15, y));
    if (CCNode* name = getChildByTag(kTagImageFiltersName)) name->setPosition(CCPoint(x0 + 21, y));
    if (CCNode* button = getChildByTag(kTagImageFiltersComboButton))
        button->setPosition(CCPoint(x0 + 166, y + 1));
    CCNode* container = getContainer();
    // For w = 1000 and x0 = 60 the centre is (60 + 179 + 1000) / 2 = 619.5 and the width is 761,
    // so the area spans 239 to 1000.
    container->setPosition(CCPoint((x0 + kComboExtent + w) / 2, y));
    container->setContentSize(CCSize(w - (x0 + kComboExtent), h));
}

void ImageFiltersBar::openImageFilters() {
    // No object is sent; whoever observes the notification decides what to open.
    CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationOpenImageFiltersPanel,
                                                                       nullptr);
}

void ImageFiltersBar::onComboButton(CCObject*, CCControlEvent) { openImageFilters(); }

void ImageFiltersBar::removeSetFiltersUI() {
    if (CCNode* container = getContainer()) container->removeAllChildren();
}

void ImageFiltersBar::setImageFiltersBar(CCObject* object) {
    const auto* values = dynamic_cast<const CCDictionary*>(object);
    // A non-dictionary object becomes a null `values`. Every lookup then falls back, and the bar
    // shows no filter.
    int filter = Lookup<CCInteger>(values, "index", -1);
    // An index the catalogue does not know has no name and no parameters: it shows as no filter.
    if (filter >= 0 && m_pCatalogue->paramCount(filter) < 0) filter = -1;
    // The index is stored before the controls are built. isColorParam checks later colour picks
    // against it.
    m_nFilterIndex = filter;
    auto* name = dynamic_cast<CCLabelTTF*>(getChildByTag(kTagImageFiltersName));
    if (name) name->setString(filter < 0 ? kImageFilterNone : m_pCatalogue->name(filter).c_str());
    // Every notification discards the old controls and rebuilds them from the new dictionary, even
    // for the same filter.
    removeSetFiltersUI();
    // Before the first initUI there is no container, so only the name label changes.
    if (filter >= 0 && getContainer()) addParameterControls(filter, values);
}

void ImageFiltersBar::addParameterControls(int filter, const CCDictionary* values) {
    const float visible = CCDirector::sharedDirector()->getVisibleSize().width;
    // Columns are sized from the director's visible width, not from the bar's own width.
    const float d = (visible - kColumnsMargin - getFirstSeparatorPositionX()) / kColumns;
    const int count = m_pCatalogue->paramCount(filter);
    for (int i = 0; i < count; ++i) {
        const UNI_VARIABLE info = m_pCatalogue->paramInfo(filter, i);
        if (info.nType == PARAM_TYPE_FLOAT)
            addSlider(i, info, values, d);
        else if (IsColorType(info.nType))
            addColorButton(i, info, values, d);
        // Other types have no value the canvas view posts, and no control.
    }
    // Runs after every control exists, because each label must keep clear of all the controls'
    // boxes, not just its own.
    fitParameterLabels(count, d);
}

// The columns are narrower than the longer names at common widths (and a slider is wider than its column
// below about 1060 points): each label keeps to its own column, clear of every control, by a smaller font.
void ImageFiltersBar::fitParameterLabels(int count, float d) {
    CCNode* container = getContainer();
    // Bounding boxes are in the container's space, the same space as the label columns below.
    std::vector<CCRect> controls;
    for (int i = 0; i < count; ++i)
        for (int tag : {kTagImageFiltersParamSlider + i, kTagImageFiltersParamColor + i})
            if (CCNode* control = container->getChildByTag(tag)) controls.push_back(control->boundingBox());
    const float h = getContentSize().height;
    for (int i = 0; i < count; ++i)
        FitLabel(dynamic_cast<CCLabelTTF*>(container->getChildByTag(kTagImageFiltersParamLabel + i)),
                 CCRect(i * d, 0, d - kLabelClearance, h), controls);
}

void ImageFiltersBar::addSlider(int i, const UNI_VARIABLE& info, const CCDictionary* values, float d) {
    CCNode* container = getContainer();
    const float h = getContentSize().height;
    // The label and the slider share the left edge d / 8 into the column. For d = 100 and i = 2
    // that is 212.5.
    const float x = i * d + d / 8;
    if (CCLabelTTF* label = Label(info.szName, kParamFont, kParamFontSize)) {
        label->setAnchorPoint(CCPoint(0, 0.5f));
        // The label sits in the upper third and the slider in the lower third, one above the other
        // in the column.
        label->setPosition(CCPoint(x, 2 * h / 3));
        container->addChild(label, 0, kTagImageFiltersParamLabel + i);
    }
    CCMyControlSlider* slider =
        CCMyControlSlider::create(kSliderTrackPicture, kSliderTrackPicture, kSliderThumbPicture);
    if (!slider) return;
    slider->setAnchorPoint(CCPoint(0, 0.5f));
    slider->setPosition(CCPoint(x, h / 3));
    slider->setTouchPriority(kFilterControlPriority);
    // The range and default come from the float members of the engine's description.
    slider->setMinimumValue(info.varMin.fValue);
    slider->setMaximumValue(info.varMax.fValue);
    // The key for parameter 2 is "paramIndex2". Without that key, the catalogue's default is
    // shown.
    slider->setValue(Lookup<CCFloat>(values, "paramIndex" + std::to_string(i), info.varDefault.fValue));
    // The action comes last: setting the value reports it, and showing a value must not write it back.
    slider->addTargetWithActionForControlEvents(this, cccontrol_selector(ImageFiltersBar::sliderChanged),
                                                CCControlEventValueChanged | CCControlEventTouchUpInside |
                                                    CCControlEventTouchUpOutside);
    container->addChild(slider, 0, kTagImageFiltersParamSlider + i);
}

void ImageFiltersBar::addColorButton(int i, const UNI_VARIABLE& info, const CCDictionary* values, float d) {
    CCNode* container = getContainer();
    const float y = getContentSize().height / 2 + 1;
    if (CCLabelTTF* label = Label(info.szName, kParamFont, kParamFontSize)) {
        // Labels keep their default centre anchor, so this label is centred a quarter into the
        // column. The button starts at the column's middle.
        label->setPosition(CCPoint(i * d + d / 4, y));
        container->addChild(label, 0, kTagImageFiltersParamLabel + i);
    }
    CCScale9Sprite* picture = WholePictureNineSlice(kColorButtonPicture);
    if (!picture) return;
    CCControlButton* button = CCControlButton::create(picture);
    button->setAdjustBackgroundImage(false);
    button->setAnchorPoint(CCPoint(0, 0.5f));
    button->setPosition(CCPoint(i * d + d / 2, y));
    button->setTouchPriority(kFilterControlPriority);
    const std::string key = "paramIndex" + std::to_string(i);
    // The packed default holds red in the low byte. For example, 0x0000FF00 gives r = 0, g = 255,
    // b = 0 when the dictionary lacks the keys.
    const uint32_t fallback = info.varDefault.uColor;
    const int r = Lookup<CCInteger>(values, key + "Red", int(fallback & 0xFF));
    const int g = Lookup<CCInteger>(values, key + "Green", int((fallback >> 8) & 0xFF));
    const int b = Lookup<CCInteger>(values, key + "Blue", int((fallback >> 16) & 0xFF));
    // The tint goes on the button's background picture. setImageFiltersBarColorBtn later tints
    // that same sprite.
    picture->setColor(ccc3(uint8_t(r), uint8_t(g), uint8_t(b)));
    button->addTargetWithActionForControlEvents(this, cccontrol_selector(ImageFiltersBar::openColorPanel),
                                                CCControlEventTouchUpInside);
    // z 1 keeps the button above the labels (z 0) in the container.
    container->addChild(button, 1, kTagImageFiltersParamColor + i);
}

void ImageFiltersBar::sliderChanged(CCObject* sender, CCControlEvent event) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    if (!slider || !m_pView) return;
    bool commit = false;
    // Each delivery carries a single event. A release, inside or outside, commits the value, value
    // changes only preview it, and any other event writes nothing.
    if (event == CCControlEventTouchUpInside || event == CCControlEventTouchUpOutside)
        commit = true;
    else if (event != CCControlEventValueChanged)
        return;
    VARIABLE_VALUE value{};
    value.fValue = slider->getValue();
    // The tag carries the parameter: slider 303 writes parameter 3.
    m_pView->layerSetFilterParam(slider->getTag() - kTagImageFiltersParamSlider, value, commit);
}

void ImageFiltersBar::openColorPanel(CCObject* sender, CCControlEvent) {
    auto* button = dynamic_cast<CCNode*>(sender);
    if (!button) return;
    // The shared panel answers the bridge shown last; the one before goes first.
    m_pColorPanel.reset();
    // The bridge gets the button's tag, kTagImageFiltersParamColor + i.
    m_pColorPanel = std::make_unique<MyColorPanelMac>(button->getTag());
}

bool ImageFiltersBar::isColorParam(int param) const {
    // A parameter past the shown filter's count is rejected. For example, parameter 3 of a
    // two-parameter filter fails, as does any pick while no filter is shown.
    if (m_nFilterIndex < 0 || param < 0 || param >= m_pCatalogue->paramCount(m_nFilterIndex)) return false;
    return IsColorType(m_pCatalogue->paramInfo(m_nFilterIndex, param).nType);
}

void ImageFiltersBar::setImageFiltersBarColorBtn(CCObject* object) {
    const auto* values = dynamic_cast<const CCDictionary*>(object);
    // A missing "paramIndex" gives -1, and isColorParam rejects -1 whatever child tag 499 might
    // find.
    const int param = Lookup<CCInteger>(values, "paramIndex", -1);
    CCNode* container = getContainer();
    auto* button =
        container
            ? dynamic_cast<CCControlButton*>(container->getChildByTag(kTagImageFiltersParamColor + param))
            : nullptr;
    // The shared panel outlives the controls it was opened for: a pick for a parameter that is no
    // longer a colour of the filter shown belongs to nothing here.
    if (!button || !isColorParam(param)) return;
    // Each channel is kept to one byte: 300 becomes 44, and a missing key becomes 0.
    const int r = Lookup<CCInteger>(values, "red", 0) & 0xFF;
    const int g = Lookup<CCInteger>(values, "green", 0) & 0xFF;
    const int b = Lookup<CCInteger>(values, "blue", 0) & 0xFF;
    // The button is tinted even when no canvas services are set; only the write below needs them.
    if (CCScale9Sprite* background = button->getBackgroundSprite())
        background->setColor(ccc3(uint8_t(r), uint8_t(g), uint8_t(b)));
    if (!m_pView) return;
    VARIABLE_VALUE value{};
    // Packed as 0x00BBGGRR, so r = 255, g = 128, b = 0 gives 0x000080FF.
    value.uColor = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
    // A pick from the colour panel is always committed; there is no preview step as with sliders.
    m_pView->layerSetFilterParam(param, value, true);
}
