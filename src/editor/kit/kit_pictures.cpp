// Kit pictures.
#include "kit_pictures.h"

#include "platform/scene/CCTexture2D.h"
#include "platform/scene/CCTextureCache.h"

using namespace cocos2d;

extension::CCScale9Sprite* NineSliceFromPicture(const char* file,
                                                CCRect (*insets)(float width, float height)) {
    // The texture cache loads the file or reuses it. The texture's size gives both the whole
    // rectangle and the argument to `insets`.
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(file);
    // A missing picture stops here, before any sprite is made.
    if (!texture) return nullptr;
    const CCSize size = texture->getContentSize();
    return extension::CCScale9Sprite::create(file, CCRect(0, 0, size.width, size.height),
                                             insets(size.width, size.height));
}

extension::CCScale9Sprite* WholePictureNineSlice(const char* file) {
    // The lambda captures nothing, so it converts to the plain function pointer that `insets`
    // expects.
    return NineSliceFromPicture(file, [](float width, float height) { return CCRect(0, 0, width, height); });
}

CCSprite* SpriteFittedTo(const char* file, const CCSize& size) {
    CCSprite* sprite = CCSprite::create(file);
    if (!sprite) return nullptr;
    ScaleSpriteTo(sprite, size);
    // With the sprite's default anchor at its centre, this position makes the picture cover (0, 0)
    // to `size`.
    sprite->setPosition(CCPoint(size.width / 2, size.height / 2));
    return sprite;
}

void ScaleSpriteTo(CCSprite* sprite, const CCSize& size) {
    const CCSize own = sprite->getContentSize();
    // For example, a 30-point-wide picture fitted to 15 gets scale 0.5. A zero width gives scale 0
    // instead of dividing by zero.
    sprite->setScaleX(own.width > 0 ? size.width / own.width : 0.0f);
    sprite->setScaleY(own.height > 0 ? size.height / own.height : 0.0f);
}
