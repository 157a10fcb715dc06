// A boxed double.
#pragma once

#include "CCBoxedValue.h"

namespace cocos2d {

class CCDouble : public CCBoxedValue<double, CCDouble> {
public:
    using CCBoxedValue::CCBoxedValue;
};

} // namespace cocos2d
