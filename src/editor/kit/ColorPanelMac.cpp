// The colour panel bridge.
#include "ColorPanelMac.h"

#include "colour_notifications.h"

#include "paintdoc/filter_param_types.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCNotificationCenter.h"

#include <algorithm>
#include <cmath>

using namespace cocos2d;

namespace {

// A component 0 to 1 as 0 to 255, cut. Components outside 0 .. 1 (an extended-range colour) are held at
// the ends, and one that is not a number counts as 0, so the bytes are always bytes.
int ComponentByte(float component) {
    // std::clamp passes a NaN through unchanged, and converting a NaN to int is undefined, so it
    // is caught first.
    if (std::isnan(component)) return 0;
    // The cast truncates: 0.5 gives 127.5 and then 127, and 1.0 gives 255.
    return static_cast<int>(std::clamp(component, 0.0f, 1.0f) * 255.0f);
}

} // namespace

// The panel keeps a pointer to its target, so the bridge leaves it before it goes away.
ColorPanelMac::~ColorPanelMac() { ui::platformPanels().withdrawColorTarget(this); }

void ColorPanelMac::initData() { ui::platformPanels().showColorPanel(this); }

void ColorPanelMac::changeColor(const ui::PanelColor& color) {
    // The dictionary is autoreleased; each branch adds to it before posting.
    CCDictionary* values = CCDictionary::create();
    values->setObject(CCInteger::create(ComponentByte(color.red)), kColorRedKey);
    values->setObject(CCInteger::create(ComponentByte(color.green)), kColorGreenKey);
    values->setObject(CCInteger::create(ComponentByte(color.blue)), kColorBlueKey);
    values->setObject(CCInteger::create(ComponentByte(color.alpha)), kColorAlphaKey);
    CCNotificationCenter* centre = CCNotificationCenter::sharedNotificationCenter();
    // The two text tags are tested first. Every other tag, whatever its value, reaches the filter
    // branch.
    if (m_nSenderTag == kColorPanelTagTextEdge) {
        centre->postNotification(kNotificationTextEdgeColorChanged, values);
    } else if (m_nSenderTag == kColorPanelTagTextFont) {
        centre->postNotification(kNotificationTextFontColorChanged, values);
    } else {
        // The parameter index is the tag less 500: tag 503 posts paramIndex 3.
        values->setObject(CCInteger::create(m_nSenderTag - kColorPanelTagFilterParam), kColorParamIndexKey);
        values->setObject(CCInteger::create(PARAM_TYPE_RGB), kColorParamTypeKey);
        centre->postNotification(kNotificationSetImageFilterBarColorBtn, values);
    }
}

// The bridge exists before initData, so the panel never targets a half-built object; the tag is
// set right after the bridge is shown.
MyColorPanelMac::MyColorPanelMac(int tag) : m_pPanel(std::make_unique<ColorPanelMac>()) {
    m_pPanel->initData();
    m_pPanel->setColorStyle(tag);
}

// Deleting the bridge runs its destructor, which withdraws it from the shared panel.
MyColorPanelMac::~MyColorPanelMac() = default;
