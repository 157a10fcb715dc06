// Fading out.
#include "CCFadeOut.h"

#include "CCNode.h"
#include "CCRGBAProtocol.h"

namespace cocos2d {

CCFadeOut* CCFadeOut::create(float duration) {
    auto* action = new CCFadeOut;
    action->initWithDuration(duration);
    action->autorelease();
    return action;
}

void CCFadeOut::update(float time) {
    // Time runs 0 to 1 and opacity is 255·(1 - time), truncated: time 0.5 gives 127 and time 1
    // gives 0.
    if (auto* tinted = dynamic_cast<CCRGBAProtocol*>(m_pTarget))
        tinted->setOpacity(static_cast<unsigned char>(255.0f * (1.0f - time)));
}

} // namespace cocos2d
