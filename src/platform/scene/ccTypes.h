// Plain geometry and colour records of the scene layer, in points (the director's design units).
#pragma once

namespace cocos2d {

struct CCPoint {
    float x = 0.0f;
    float y = 0.0f;
    CCPoint() = default;
    CCPoint(float px, float py) : x(px), y(py) {}
};

struct CCSize {
    float width = 0.0f;
    float height = 0.0f;
    CCSize() = default;
    CCSize(float w, float h) : width(w), height(h) {}
};

// origin is the bottom-left corner in a y-up space.
struct CCRect {
    CCPoint origin;
    CCSize size;
    CCRect() = default;
    CCRect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
};

// Components 0 to 1.
struct ccColor4F {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

inline CCPoint ccp(float x, float y) { return CCPoint(x, y); }
inline CCSize CCSizeMake(float w, float h) { return CCSize(w, h); }
inline CCRect CCRectMake(float x, float y, float w, float h) { return CCRect(x, y, w, h); }
inline ccColor4F ccc4f(float r, float g, float b, float a) { return ccColor4F{r, g, b, a}; }

} // namespace cocos2d
