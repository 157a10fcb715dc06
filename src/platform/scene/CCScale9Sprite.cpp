// Nine-slice sprites.
#include "CCScale9Sprite.h"

#include "CCDrawingPrimitives.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"

#include <algorithm>

namespace cocos2d::extension {

namespace {

// The three spans of `total` with caps `first` and `last` (each clamped into the total); the caps shrink
// in proportion when they do not fit into `drawn`.
void Spans(float total, float first, float last, float drawn, float source[4], float dest[4]) {
    // Each cap is clamped into the picture, and the right or bottom cap into what the first
    // leaves. For example, total 30 with first 40 becomes first 30 and last 0.
    first = std::clamp(first, 0.0f, total);
    last = std::clamp(last, 0.0f, total - first);
    source[0] = 0.0f;
    source[1] = first;
    source[2] = total - last;
    source[3] = total;
    // Caps that together exceed the drawn size shrink by one factor. For example, caps 10 + 10
    // drawn at 12 give k = 0.6 and dest 0, 6, 6, 12, an empty centre. At 50, k stays 1 and dest is
    // 0, 10, 40, 50. The `> 0` test keeps a zero cap sum from being divided by.
    const float k = first + last > drawn && first + last > 0.0f ? drawn / (first + last) : 1.0f;
    dest[0] = 0.0f;
    dest[1] = first * k;
    dest[2] = drawn - last * k;
    dest[3] = drawn;
}

} // namespace

// The anchor is the centre, so the position names the middle of the drawn sprite.
CCScale9Sprite::CCScale9Sprite() { m_obAnchorPoint = CCPoint(0.5f, 0.5f); }

// Drops the one texture reference taken in initWithTexture.
CCScale9Sprite::~CCScale9Sprite() { CC_SAFE_RELEASE(m_pTexture); }

// The texture comes from the shared texture cache. A picture that fails to load yields nullptr
// before any sprite is allocated.
CCScale9Sprite* CCScale9Sprite::create(const char* fileName, const CCRect& rect, const CCRect& capInsets) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName);
    if (!texture) return nullptr;
    auto* sprite = new CCScale9Sprite;
    sprite->initWithTexture(texture, rect, capInsets);
    sprite->autorelease();
    return sprite;
}

// The whole picture is taken as a rectangle from (0, 0) at the texture's content size.
CCScale9Sprite* CCScale9Sprite::create(const CCRect& capInsets, const char* fileName) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName);
    if (!texture) return nullptr;
    const CCSize size = texture->getContentSize();
    return create(fileName, CCRect(0.0f, 0.0f, size.width, size.height), capInsets);
}

// Zero insets make setCapInsets cut the picture in thirds.
CCScale9Sprite* CCScale9Sprite::create(const char* fileName) { return create(CCRectZero, fileName); }

bool CCScale9Sprite::initWithTexture(CCTexture2D* texture, const CCRect& rect, const CCRect& capInsets) {
    // Retaining before releasing keeps a texture alive when it is passed in again to replace
    // itself.
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pTexture);
    m_pTexture = texture;
    m_spriteRect = rect;
    // setCapInsets reads m_spriteRect, so the rectangle must be stored first. The drawn size then
    // starts at the picture's size.
    setCapInsets(capInsets);
    setPreferredSize(rect.size);
    // A null texture still stores the rectangle and insets; draw then draws nothing.
    return texture != nullptr;
}

void CCScale9Sprite::setPreferredSize(const CCSize& size) { setContentSize(size); }

// Both sizes are updated here, so getPreferredSize also follows direct setContentSize calls.
void CCScale9Sprite::setContentSize(const CCSize& size) {
    CCNodeRGBA::setContentSize(size);
    m_preferredSize = size;
}

void CCScale9Sprite::setCapInsets(const CCRect& capInsets) {
    const CCSize size = m_spriteRect.size;
    // Insets are absolute picture coordinates, so the default adds the rectangle's origin. For
    // example, rect (0, 0, 30, 60) gets insets (10, 20, 10, 20).
    if (capInsets.equals(CCRectZero))
        m_capInsets = CCRect(m_spriteRect.origin.x + size.width / 3, m_spriteRect.origin.y + size.height / 3,
                             size.width / 3, size.height / 3);
    else
        m_capInsets = capInsets;
    shownChanged();
}

void CCScale9Sprite::draw() {
    // Without a texture, or one with no GL name, nothing is drawn.
    if (!m_pTexture || !m_pTexture->getName()) return;
    UseTintedTextureProgram(m_tColor, m_cOpacity);

    // These are the left and top cap sizes, measured from the rectangle's own corner.
    const float left = m_capInsets.origin.x - m_spriteRect.origin.x;
    const float top = m_capInsets.origin.y - m_spriteRect.origin.y;
    float srcX[4], dstX[4], srcY[4], dstY[4];
    // The right cap is what lies beyond the inset. For example, width 30 with left 10 and inset
    // width 10 gives 10.
    Spans(m_spriteRect.size.width, left, m_spriteRect.size.width - left - m_capInsets.size.width,
          m_obContentSize.width, srcX, dstX);
    // Vertically the picture's spans run top down and the drawn ones bottom up.
    Spans(m_spriteRect.size.height, top, m_spriteRect.size.height - top - m_capInsets.size.height,
          m_obContentSize.height, srcY, dstY);
    // Texture coordinates are picture positions divided by the texture's full pixel size.
    const float texW = float(m_pTexture->getPixelsWide()), texH = float(m_pTexture->getPixelsHigh());
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) { // row 0 is the top of the picture
            const float x0 = dstX[col], x1 = dstX[col + 1];
            // The top-down spans are flipped into bottom-up node space. For example, with height
            // 50 and dstY 0, 10, 40, 50, row 0 covers y 40 to 50.
            const float y1 = m_obContentSize.height - dstY[row], y0 = m_obContentSize.height - dstY[row + 1];
            // Cells squeezed to nothing by shrunk caps are skipped.
            if (x1 <= x0 || y1 <= y0) continue;
            const float s0 = (m_spriteRect.origin.x + srcX[col]) / texW,
                        s1 = (m_spriteRect.origin.x + srcX[col + 1]) / texW;
            // The texture's first row is the picture's top.
            const float t1 = (m_spriteRect.origin.y + srcY[row]) / texH;
            // The quad's lower edge lies further down the picture, so it takes the larger picture
            // y.
            const float t0 = (m_spriteRect.origin.y + srcY[row + 1]) / texH;
            // Corners are given as bottom-left, bottom-right, top-left, top-right, and the texture
            // coordinates below follow the same order.
            const GLfloat positions[8] = {x0, y0, x1, y0, x0, y1, x1, y1};
            const GLfloat texCoords[8] = {s0, t0, s1, t0, s0, t1, s1, t1};
            ccDrawTexturedQuad(m_pTexture->getName(), positions, texCoords);
        }
    }
}

} // namespace cocos2d::extension
