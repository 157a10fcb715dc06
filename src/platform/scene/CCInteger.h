// A boxed int.
#pragma once

#include "CCBoxedValue.h"

namespace cocos2d {

class CCInteger : public CCBoxedValue<int, CCInteger> {
public:
    using CCBoxedValue::CCBoxedValue;
};

} // namespace cocos2d
