// The picture controls the panels and bars are made of: buttons over a nine-slice of a whole picture and
// sliders whose track is a picture stretched along its length. A missing picture gives nullptr, and the
// panel goes without the control.
#pragma once

#include "platform/scene/CCControl.h"

namespace cocos2d::extension {
class CCControlButton;
class CCControlSlider;
} // namespace cocos2d::extension

// A button over `file` (and `highlighted`, when not null, for its highlighted state), the picture's size
// as its preferred size, touch priority `priority`, `action` of `target` on touch up inside;
// autoreleased.
cocos2d::extension::CCControlButton* PictureButton(const char* file, const char* highlighted,
                                                   cocos2d::CCObject* target,
                                                   cocos2d::extension::SEL_CCControlHandler action,
                                                   int priority);
// A slider of type Slider whose background and progress are each the picture `track` scaled along x by
// `stretch` with a content width of `stretch` times the picture's width (the thumb and the values then
// span the stretched track), and whose thumb is `thumb`; autoreleased.
template <class Slider> Slider* StretchedSlider(const char* track, const char* thumb, float stretch);
