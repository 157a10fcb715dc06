// A boxed bool.
#pragma once

#include "CCBoxedValue.h"

namespace cocos2d {

class CCBool : public CCBoxedValue<bool, CCBool> {
public:
    using CCBoxedValue::CCBoxedValue;
};

} // namespace cocos2d
