// The parts the brush and eraser bars share.
#include "BrushBarParts.h"

#include "editor/kit/BrushConfig.h"
#include "editor/kit/BrushDelegate.h"
#include "editor/kit/CCMyControlSlider.h"
#include "editor/kit/kit_pictures.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCLabelTTF.h"

#include <locale>
#include <sstream>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// The space, in points, that place leaves before every label and before every slider.
constexpr float kGap = 10;

// Maps a property id to its label prefix. An id with no case gets the empty prefix, so its label
// is the number alone.
const char* prefixOf(int property) {
    switch (property) {
    case kBrushPropertyOpaque:
        return "Opaque:";
    case kBrushPropertyRadius:
        return "Radius:";
    case kBrushPropertyHardness:
        return "Hardness:";
    case kBrushPropertyPressure:
        return "Pressure:";
    default:
        return "";
    }
}

} // namespace

// Returns the nine-slice of "<name>_prev.png" when WholePictureNineSlice finds it. Otherwise it
// returns an empty autoreleased sprite, so BrushButton and the drag copy always get a node to work
// with.
CCScale9Sprite* BrushPicture(const std::string& name) {
    if (CCScale9Sprite* picture = WholePictureNineSlice((name + "_prev.png").c_str())) return picture;
    auto* empty = new CCScale9Sprite;
    empty->autorelease();
    return empty;
}

CCControlButton* BrushButton(const std::string& name, float side) {
    CCControlButton* button = CCControlButton::create(BrushPicture(name));
    button->setPreferredSize(CCSize(side, side));
    button->setTouchPriority(-10);
    return button;
}

const std::string* NameAt(const std::vector<std::string>& names, int index) {
    // Both ends are checked, so a negative index and one at or past the end both give null instead
    // of a reference outside the vector.
    if (index < 0 || static_cast<size_t>(index) >= names.size()) return nullptr;
    return &names[index];
}

// The rows hold radius, opacity, pressure and hardness in that order, which is the order restore
// fills and place lays out. The ranges are radius -2 to 5, opacity 0 to 2, and pressure and
// hardness 0 to 1.
BrushSliders::BrushSliders()
    : m_rows{{{kBrushPropertyRadius, -2, 5},
              {kBrushPropertyOpaque, 0, 2},
              {kBrushPropertyPressure, 0, 1},
              {kBrushPropertyHardness, 0, 1}}} {}

// Streams the value and keeps at most four characters. For example, 0.123456 streams as "0.123456"
// and becomes "Hardness:0.12", while 1.75 gives "Opaque:1.75".
std::string BrushSliders::labelText(int property, float value) {
    std::ostringstream text;
    text.imbue(std::locale::classic()); // "0.5", never "0,5", whatever the user's locale
    text << value;
    return prefixOf(property) + text.str().substr(0, 4);
}

// The ranges are set before the target, so that the value changes they send reach nobody.
void BrushSliders::make(CCNode* bar, CCObject* target, SEL_CCControlHandler action, int priority) {
    // placeFixedItems calls make on every resize. The flag keeps the labels and sliders from being
    // made and added to the bar a second time.
    if (m_bMade) return;
    m_bMade = true;
    for (Row& row : m_rows) {
        // The placeholder "xxxx" makes the label's width, which place reads as made, that of the
        // prefix plus four characters (for example "Radius:xxxx").
        row.label = CCLabelTTF::create((std::string(prefixOf(row.property)) + "xxxx").c_str(), "Arial", 12);
        if (row.label) {
            row.label->setColor(ccBLACK);
            bar->addChild(row.label, 1);
        }
        row.slider = CCMyControlSlider::create("property_sliderTrack.png", "property_sliderTrack.png",
                                               "property_sliderThumb.png");
        if (!row.slider) continue;
        row.slider->setMinimumValue(row.minimum);
        row.slider->setMaximumValue(row.maximum);
        row.slider->setValue(0);
        // The tag carries the property id, and changed finds the row by it through rowOf.
        row.slider->setTag(row.property);
        row.slider->setTouchPriority(priority);
        row.slider->addTargetWithActionForControlEvents(
            target, action,
            CCControlEventValueChanged | CCControlEventTouchUpInside | CCControlEventTouchUpOutside);
        bar->addChild(row.slider, 1);
    }
}

void BrushSliders::place(float fromX, float y) {
    // right is the x where the last placed item ends. For example, with fromX 100, a label 60 wide
    // and a slider 100 wide: the label is centred at 140 and right becomes 170, then the slider is
    // centred at 230 and right becomes 280.
    float right = fromX;
    for (Row& row : m_rows) {
        if (row.label) {
            const float width = row.label->getContentSize().width;
            row.label->setPosition(CCPoint(right + kGap + width / 2, y));
            right += kGap + width;
        }
        if (row.slider) {
            const float width = row.slider->getContentSize().width;
            row.slider->setPosition(CCPoint(right + kGap + width / 2, y));
            right += kGap + width;
        }
    }
}

void BrushSliders::choose(const std::string* name, BrushDelegate* delegate) {
    if (!name) return;
    if (delegate) delegate->setBrush(name->c_str());
    restore(name);
}

void BrushSliders::restore(const std::string* name) {
    const BrushConfig* config = BrushConfig::sharedBrushConfig();
    if (!name || !config->doesHaveRecord(name->c_str())) return;
    float radius = 0, opaque = 0, pressure = 0, hardness = 0;
    config->readBrushParam(name->c_str(), &radius, &opaque, &pressure, &hardness);
    // The same order as the rows: radius, opacity, pressure, hardness.
    const float values[] = {radius, opaque, pressure, hardness};
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].slider) m_rows[i].slider->setValue(values[i]);
}

void BrushSliders::changed(CCObject* sender, CCControlEvent event, BrushDelegate* delegate,
                           const std::string* currentName) {
    auto* slider = dynamic_cast<CCControlSlider*>(sender);
    const Row* row = slider ? rowOf(slider->getTag()) : nullptr;
    // The tag alone is not enough: the row found must also own this very slider, or the event is
    // ignored.
    if (!row || row->slider != slider) return;
    const float value = slider->getValue();
    if (row->label) row->label->setString(labelText(row->property, value).c_str());
    // A value set while no touch holds the slider (a restore) is as final as the one a release ends on.
    const bool commit = event == CCControlEventTouchUpInside || event == CCControlEventTouchUpOutside ||
                        !slider->isSelected();
    // While a drag holds the slider, isSelected is true and the delegate gets a preview with
    // commit false. The touch up that ends the drag sends commit true.
    if (delegate) delegate->setBrushProperty(row->property, value, commit);
    BrushConfig* config = BrushConfig::sharedBrushConfig();
    // The value is stored only when the current brush already has a record; no record is created
    // here.
    if (currentName && config->doesHaveRecord(currentName->c_str()))
        config->modifyBrushParam(currentName->c_str(), row->property, value);
}

const BrushSliders::Row* BrushSliders::rowOf(int property) const {
    for (const Row& row : m_rows)
        if (row.property == property) return &row;
    return nullptr;
}

CCControlSlider* BrushSliders::slider(int property) const {
    const Row* row = rowOf(property);
    return row ? row->slider : nullptr;
}

CCLabelTTF* BrushSliders::label(int property) const {
    const Row* row = rowOf(property);
    return row ? row->label : nullptr;
}
