// What the brush and eraser bars share: the picture button of a brush, and the four sliders (radius,
// opacity, pressure, hardness) with their labels: how they are made and placed, what a moved slider
// writes, and how a brush's recorded values come back.
//
// A slider's tag is the property id it sets (BrushConfig.h). Every value change, by a touch or by a
// restore, updates the slider's label, tells the brush delegate and, when the current brush has a record
// in the brush configuration, stores the value there; so a brush keeps the values last given to it
// during the run, although the canvas reloads it from the package each time it is chosen.
//
// Ownership: the labels and sliders are children of the bar they were made for. Thread: main only.
#pragma once

#include "platform/scene/CCControl.h"

#include <array>
#include <string>
#include <vector>

namespace cocos2d {
class CCLabelTTF;
class CCNode;
namespace extension {
class CCControlButton;
class CCControlSlider;
class CCScale9Sprite;
} // namespace extension
} // namespace cocos2d

class BrushDelegate;

// The brush's picture "<name>_prev.png" as a nine-slice sprite (its whole picture as cap insets). The
// list files are the user's: a name without a picture gets a sprite that draws nothing. Autoreleased.
cocos2d::extension::CCScale9Sprite* BrushPicture(const std::string& name);
// A button of `side` x `side` over the brush's picture, at touch priority -10; autoreleased.
cocos2d::extension::CCControlButton* BrushButton(const std::string& name, float side);
// The name at `index`, or null when the index names none (an empty or short list).
const std::string* NameAt(const std::vector<std::string>& names, int index);

class BrushSliders {
public:
    BrushSliders();

    // Makes the four pairs on the first call, as children of `bar` at z 1: labels "Arial" 12 in black
    // with their placeholder texts, sliders from "property_sliderTrack.png" (track and progress) and
    // "property_sliderThumb.png" at 0, touch priority `priority`, calling `action` of `target` on value
    // changes and on the touch up inside and outside that end a drag. A slider whose pictures are missing is
    // left out (its label stays). Later calls do nothing.
    void make(cocos2d::CCNode* bar, cocos2d::CCObject* target,
              cocos2d::extension::SEL_CCControlHandler action, int priority);
    // Places the pairs in the order radius, opacity, pressure, hardness, centred on `y`: the first label's
    // left edge 10 points right of `fromX`, each slider 10 points right of its label, each next label 10
    // points right of the slider before (the labels' widths as made, with their placeholder texts).
    void place(float fromX, float y);

    // Sets the sliders, in the order radius, opacity, pressure, hardness, to the values recorded for
    // `name`; each set is clamped to the slider's range and sends value changed. Nothing without a record
    // or without a name.
    void restore(const std::string* name);
    // Makes `name` the delegate's brush (when there is a delegate), then restores its values; nothing
    // without a name.
    void choose(const std::string* name, BrushDelegate* delegate);
    // What a value change or touch up `event` of `sender` (one of the four sliders) writes: its label, the
    // delegate's setBrushProperty (when there is a delegate; committed on a touch up and for a value set
    // while no touch holds the slider, a preview while a drag moves it), and the record of `currentName`
    // (when given and recorded).
    void changed(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event, BrushDelegate* delegate,
                 const std::string* currentName);

    // The slider and label of a property id, or null.
    cocos2d::extension::CCControlSlider* slider(int property) const;
    cocos2d::CCLabelTTF* label(int property) const;

    // The label of a property at a value: its prefix ("Radius:", "Opaque:", "Pressure:", "Hardness:") and
    // the first four characters of the value in a text stream's default form (six significant digits):
    // 0.5 gives "Opaque:0.5", 4.56789 "Radius:4.56", -2 "Radius:-2".
    static std::string labelText(int property, float value);

private:
    struct Row {
        int property;
        float minimum, maximum;
        cocos2d::CCLabelTTF* label = nullptr;
        cocos2d::extension::CCControlSlider* slider = nullptr;
    };
    const Row* rowOf(int property) const;

    std::array<Row, 4> m_rows;
    bool m_bMade = false;
};
