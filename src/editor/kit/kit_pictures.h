// Pictures of the widget kit: nine-slice sprites whose cap insets depend on the picture's own size, and
// sprites stretched to a size. A missing picture gives nullptr, and the widget goes without it.
#pragma once

#include "platform/scene/CCScale9Sprite.h"
#include "platform/scene/CCSprite.h"

// The whole picture `file`, cut by the insets (x, y, width, height of the centre cell, top-left origin)
// that `insets` makes from the picture's width and height; autoreleased.
cocos2d::extension::CCScale9Sprite*
NineSliceFromPicture(const char* file, cocos2d::CCRect (*insets)(float width, float height));
// A nine-slice of the whole picture `file` (the whole picture as its cap insets); autoreleased.
cocos2d::extension::CCScale9Sprite* WholePictureNineSlice(const char* file);
// The picture `file` scaled on each axis to `size`, centred on (size / 2); autoreleased.
cocos2d::CCSprite* SpriteFittedTo(const char* file, const cocos2d::CCSize& size);
// Scales `sprite` on each axis so that it is drawn `size` big (an empty picture gets scale 0).
void ScaleSpriteTo(cocos2d::CCSprite* sprite, const cocos2d::CCSize& size);
