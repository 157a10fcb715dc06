// What the text bar, the text advanced features panel and the text path panel share: writing one field
// of the active text layer's record (read, change the field, write the whole record back), the commit a
// slider's event carries, reading the values the canvas view posts, and their controls.
// Thread: main only.
#pragma once

#include "CanvasServices.h"

#include "platform/scene/CCControl.h"

#include <optional>
#include <string_view>

class CCMyControlSlider;

namespace cocos2d {
class CCDictionary;
class CCLabelTTF;
namespace extension {
class CCControlButton;
}
} // namespace cocos2d

namespace text_editing {

// Reads the active text layer's record, lets `change` set its one field and writes the whole record
// back with `commit`. Nothing without a canvas view.
template <typename Change> void WriteTextField(CanvasServices* view, Change&& change, bool commit) {
    if (!view) return;
    DRAWING_TEXT_FORMAT format = view->getLayerTextDrawingFormat(-1);
    change(format);
    view->setLayerTextDrawingFormat(&format, commit);
}

// The commit a slider's event carries: a release (touch up inside or outside) true, value changed false
// (a preview while dragging); any other event writes nothing.
std::optional<bool> SliderCommit(cocos2d::extension::CCControlEvent event);

// A posted value under `key`: an int (CCInteger), a finite float (CCFloat) or a bool (CCBool); none when
// the key is missing, holds another type or a number that is not finite.
std::optional<int> PostedInt(const cocos2d::CCDictionary* values, const char* key);
std::optional<float> PostedFloat(const cocos2d::CCDictionary* values, const char* key);
std::optional<bool> PostedBool(const cocos2d::CCDictionary* values, const char* key);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool IsUtf8(std::string_view text);

// A colour's channels 0 to 255 as the record keeps colours: red in the low byte, then green, blue,
// alpha. Each value counts with its low byte only, so no channel spills into the next.
uint32_t PackedColour(int red, int green, int blue, int alpha);

// A button over a nine-slice of the whole picture `normal` (and `highlighted` for its highlighted state,
// when given), not sized to a title, touch priority -10, `action` on touch up inside; nullptr when the
// picture is missing. Autoreleased.
cocos2d::extension::CCControlButton* PictureButton(const char* normal, const char* highlighted,
                                                   cocos2d::CCObject* target,
                                                   cocos2d::extension::SEL_CCControlHandler action);
// The property slider (track and progress "property_sliderTrack.png", thumb "property_sliderThumb.png")
// over minimum .. maximum at `value`, touch priority -10, `action` on value changed, touch up inside and
// touch up outside; nullptr when a picture is missing. Autoreleased.
CCMyControlSlider* PropertySlider(float minimum, float maximum, float value, cocos2d::CCObject* target,
                                  cocos2d::extension::SEL_CCControlHandler action);
// A label in "Arial-BoldMT" of `size`; autoreleased.
cocos2d::CCLabelTTF* PanelLabel(const char* text, float size);

} // namespace text_editing
