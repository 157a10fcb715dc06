// A boxed float.
#pragma once

#include "CCBoxedValue.h"

namespace cocos2d {

class CCFloat : public CCBoxedValue<float, CCFloat> {
public:
    using CCBoxedValue::CCBoxedValue;
};

} // namespace cocos2d
