// Plain geometry and colour records of the scene layer, in points (the director's design units).
#pragma once

namespace cocos2d {

struct CCPoint {
    float x = 0.0f;
    float y = 0.0f;
    CCPoint() = default;
    CCPoint(float px, float py) : x(px), y(py) {}

    bool equals(const CCPoint& other) const { return x == other.x && y == other.y; }
    CCPoint operator+(const CCPoint& other) const { return CCPoint(x + other.x, y + other.y); }
    CCPoint operator-(const CCPoint& other) const { return CCPoint(x - other.x, y - other.y); }
    CCPoint operator*(float factor) const { return CCPoint(x * factor, y * factor); }
};

struct CCSize {
    float width = 0.0f;
    float height = 0.0f;
    CCSize() = default;
    CCSize(float w, float h) : width(w), height(h) {}

    bool equals(const CCSize& other) const { return width == other.width && height == other.height; }
};

// origin is the bottom-left corner in a y-up space.
struct CCRect {
    CCPoint origin;
    CCSize size;
    CCRect() = default;
    CCRect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}

    float getMinX() const { return origin.x; }
    float getMaxX() const { return origin.x + size.width; }
    float getMidX() const { return origin.x + size.width * 0.5f; }
    float getMinY() const { return origin.y; }
    float getMaxY() const { return origin.y + size.height; }
    float getMidY() const { return origin.y + size.height * 0.5f; }
    bool equals(const CCRect& other) const { return origin.equals(other.origin) && size.equals(other.size); }
    // Edges included.
    bool containsPoint(const CCPoint& point) const {
        return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
    }
    // Whether the two share a point (touching edges count).
    bool intersectsRect(const CCRect& other) const {
        return !(getMaxX() < other.getMinX() || other.getMaxX() < getMinX() || getMaxY() < other.getMinY() ||
                 other.getMaxY() < getMinY());
    }
    // The smallest rectangle that holds both (an empty rectangle counts with its origin).
    CCRect unionWithRect(const CCRect& other) const {
        const float left = getMinX() < other.getMinX() ? getMinX() : other.getMinX();
        const float bottom = getMinY() < other.getMinY() ? getMinY() : other.getMinY();
        const float right = getMaxX() > other.getMaxX() ? getMaxX() : other.getMaxX();
        const float top = getMaxY() > other.getMaxY() ? getMaxY() : other.getMaxY();
        return CCRect(left, bottom, right - left, top - bottom);
    }
};

// Components 0 to 255.
struct ccColor3B {
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
};

// Components 0 to 255, alpha last (not premultiplied).
struct ccColor4B {
    unsigned char r = 0;
    unsigned char g = 0;
    unsigned char b = 0;
    unsigned char a = 0;
};

// Components 0 to 1.
struct ccColor4F {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};

inline CCPoint ccp(float x, float y) { return CCPoint(x, y); }
inline ccColor4F ccc4f(float r, float g, float b, float a) { return ccColor4F{r, g, b, a}; }
inline ccColor3B ccc3(unsigned char r, unsigned char g, unsigned char b) { return ccColor3B{r, g, b}; }
inline ccColor4B ccc4(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    return ccColor4B{r, g, b, a};
}
inline ccColor4F ccc4FFromccc4B(const ccColor4B& c) {
    return ccColor4F{c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

inline const CCPoint CCPointZero;
inline const CCSize CCSizeZero;
inline const CCRect CCRectZero;
inline const ccColor3B ccWHITE{255, 255, 255};
inline const ccColor3B ccBLACK{0, 0, 0};
// The tint of a pressed or chosen control.
inline const ccColor3B ccGRAY{166, 166, 166};

} // namespace cocos2d
