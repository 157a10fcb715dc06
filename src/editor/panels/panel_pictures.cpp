// Picture controls of the panels.
#include "panel_pictures.h"

#include "editor/kit/CCMyControlSlider.h"
#include "editor/kit/kit_pictures.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCSprite.h"

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// The picture stretched along x: drawn `stretch` times as wide and as wide a node.
CCSprite* StretchedTrack(const char* file, float stretch) {
    CCSprite* sprite = CCSprite::create(file);
    if (!sprite) return nullptr;
    const CCSize own = sprite->getContentSize();
    // Scaling stretches only the drawing; the content size is widened too, so code reading the
    // node's size sees the stretched width: a 100 x 10 track at 1.5 reports 150 x 10.
    sprite->setScaleX(stretch);
    sprite->setContentSize(CCSize(own.width * stretch, own.height));
    return sprite;
}

} // namespace

CCControlButton* PictureButton(const char* file, const char* highlighted, CCObject* target,
                               SEL_CCControlHandler action, int priority) {
    CCScale9Sprite* normal = WholePictureNineSlice(file);
    if (!normal) return nullptr;
    // The button keeps the picture's own size, which setPreferredSize applies below.
    const CCSize size = normal->getContentSize();
    CCControlButton* button = CCControlButton::create(normal);
    if (!button) return nullptr;
    // The highlighted picture is optional; if it is absent or fails to load, only the normal
    // picture is set.
    if (highlighted) {
        if (CCScale9Sprite* lit = WholePictureNineSlice(highlighted))
            button->setBackgroundSpriteForState(lit, CCControlStateHighlighted);
    }
    button->setPreferredSize(size);
    button->setTouchPriority(priority);
    // The action runs when a touch ends inside the button.
    button->addTargetWithActionForControlEvents(target, action, CCControlEventTouchUpInside);
    return button;
}

template <class Slider> Slider* StretchedSlider(const char* track, const char* thumb, float stretch) {
    CCSprite* background = StretchedTrack(track, stretch);
    // Two separate sprites are made because a node can have only one parent, and the slider takes
    // the background and the progress as its own children.
    CCSprite* progress = StretchedTrack(track, stretch);
    CCSprite* knob = CCSprite::create(thumb);
    // Any missing picture yields no slider; the callers check for null.
    if (!background || !progress || !knob) return nullptr;
    return Slider::create(background, progress, knob);
}

// Explicit instantiations: the template body lives only in this file, so these two slider types
// are the ones other files can use.
template CCControlSlider* StretchedSlider<CCControlSlider>(const char*, const char*, float);
template CCMyControlSlider* StretchedSlider<CCMyControlSlider>(const char*, const char*, float);
