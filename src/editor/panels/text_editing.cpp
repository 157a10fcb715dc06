// What the text bar and the text panels share.
#include "text_editing.h"

#include "editor/kit/CCMyControlSlider.h"
#include "editor/kit/kit_pictures.h"
#include "platform/scene/CCBool.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCLabelTTF.h"

#include <cmath>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace text_editing {

namespace {} // namespace

// Dragging a slider sends value changed, which gives false (a preview); releasing it sends touch
// up inside or outside, which gives true (a commit). Any other event gives none, and the caller
// then writes nothing.
std::optional<bool> SliderCommit(CCControlEvent event) {
    if (event == CCControlEventTouchUpInside || event == CCControlEventTouchUpOutside) return true;
    if (event == CCControlEventValueChanged) return false;
    return std::nullopt;
}

std::optional<int> PostedInt(const CCDictionary* values, const char* key) {
    // The dynamic_cast gives none for a value of another type under the key, so a float posted
    // under an int key is not misread. A null dictionary also gives none.
    const auto* value = values ? dynamic_cast<const CCInteger*>(values->objectForKey(key)) : nullptr;
    if (!value) return std::nullopt;
    return value->getValue();
}

std::optional<float> PostedFloat(const CCDictionary* values, const char* key) {
    const auto* value = values ? dynamic_cast<const CCFloat*>(values->objectForKey(key)) : nullptr;
    // NaN and infinities give none, so they never reach the record.
    if (!value || !std::isfinite(value->getValue())) return std::nullopt;
    return value->getValue();
}

std::optional<bool> PostedBool(const CCDictionary* values, const char* key) {
    const auto* value = values ? dynamic_cast<const CCBool*>(values->objectForKey(key)) : nullptr;
    if (!value) return std::nullopt;
    return value->getValue();
}

// The lead byte sets the sequence length: 0xC2 to 0xDF two bytes, 0xE0 to 0xEF three, 0xF0 to 0xF4
// four. The continuation bytes are then folded into `code` six bits at a time, and the decoded
// value is checked against its length's range.
bool IsUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false; // a continuation byte, an overlong two-byte lead or past U+10FFFF
        }
        // A sequence cut short by the end of the text fails here, before any byte past the end is
        // read.
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // A three-byte sequence must decode to at least 0x800 and a four-byte one to at least
        // 0x10000. A smaller value had a shorter form.
        if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000)) return false; // overlong
        // A four-byte sequence led by 0xF4 can still decode past U+10FFFF, so the lead-byte check
        // alone does not cover this range.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

uint32_t PackedColour(int red, int green, int blue, int alpha) {
    // Only the low byte of each value counts: 256 becomes 0 and -1 becomes 0xFF. Opaque red (255,
    // 0, 0, 255) packs to 0xFF0000FF.
    const auto byte = [](int value) { return static_cast<uint32_t>(value) & 0xFFu; };
    return byte(red) | byte(green) << 8 | byte(blue) << 16 | byte(alpha) << 24;
}

CCControlButton* PictureButton(const char* normal, const char* highlighted, CCObject* target,
                               SEL_CCControlHandler action) {
    CCScale9Sprite* background = WholePictureNineSlice(normal);
    if (!background) return nullptr;
    CCControlButton* button = CCControlButton::create(background);
    // A highlighted picture that cannot be read is skipped, and the button keeps only its normal
    // look.
    if (highlighted) {
        if (CCScale9Sprite* lit = WholePictureNineSlice(highlighted))
            button->setBackgroundSpriteForState(lit, CCControlStateHighlighted);
    }
    // The button keeps the nine-slice's own size instead of being fitted around a title.
    button->setAdjustBackgroundImage(false);
    button->setTouchPriority(-10);
    button->addTargetWithActionForControlEvents(target, action, CCControlEventTouchUpInside);
    return button;
}

CCMyControlSlider* PropertySlider(float minimum, float maximum, float value, CCObject* target,
                                  SEL_CCControlHandler action) {
    CCMyControlSlider* slider = CCMyControlSlider::create(
        "property_sliderTrack.png", "property_sliderTrack.png", "property_sliderThumb.png");
    if (!slider) return nullptr;
    // The range is set before the value, so the value is taken against the new bounds.
    slider->setMinimumValue(minimum);
    slider->setMaximumValue(maximum);
    slider->setValue(value);
    slider->setTouchPriority(-10);
    // Value changed and both touch-ups go to the same action, and SliderCommit tells the preview
    // from the commit.
    slider->addTargetWithActionForControlEvents(target, action,
                                                CCControlEventValueChanged | CCControlEventTouchUpInside |
                                                    CCControlEventTouchUpOutside);
    return slider;
}

CCLabelTTF* PanelLabel(const char* text, float size) {
    // Every panel label uses this one bold face, so only the text and the size differ.
    return CCLabelTTF::create(text, "Arial-BoldMT", size);
}

} // namespace text_editing
