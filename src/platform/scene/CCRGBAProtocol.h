// What nodes with a tint and an opacity share, so that actions (fades) and owners can set them on any
// such node: sprites, labels, colour layers and controls.
#pragma once

#include "ccTypes.h"

namespace cocos2d {

class CCRGBAProtocol {
public:
    virtual void setColor(const ccColor3B& color) = 0;
    virtual const ccColor3B& getColor() const = 0;
    // 0 transparent to 255 opaque.
    virtual void setOpacity(unsigned char opacity) = 0;
    virtual unsigned char getOpacity() const = 0;

protected:
    ~CCRGBAProtocol() = default;
};

} // namespace cocos2d
