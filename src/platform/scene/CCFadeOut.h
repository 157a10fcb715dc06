// Fades the target out: its opacity goes from 255 down to 0 over the duration, whatever it was when the
// action started. A target without an opacity (no CCRGBAProtocol) is left alone.
#pragma once

#include "CCAction.h"

namespace cocos2d {

class CCFadeOut : public CCActionInterval {
public:
    // Autoreleased.
    static CCFadeOut* create(float duration);
    void update(float time) override;
};

} // namespace cocos2d
