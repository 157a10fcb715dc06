// Textures made from image files, kept by full path so that every sprite of one picture shares a
// texture. Pictures are decoded upright and premultiplied, at their own pixel size (one pixel a point).
//
// Ownership: the cache holds one reference to each texture; purge it before the GL context goes.
// Thread: the GL thread only.
#pragma once

#include "CCObject.h"

#include <map>
#include <string>

namespace cocos2d {

class CCTexture2D;

class CCTextureCache : public CCObject {
public:
    static CCTextureCache* sharedTextureCache();
    // Releases every cached texture and the cache; the next sharedTextureCache() starts empty.
    static void purgeSharedTextureCache();
    ~CCTextureCache() override;

    // The texture of the picture `fileName` (a resource name or a path), loaded on first use; nullptr
    // (and a line on the standard error) when the file is missing or is no readable picture.
    CCTexture2D* addImage(const char* fileName);
    // The cached texture under the full path, or nullptr.
    CCTexture2D* textureForKey(const std::string& fullPath) const;
    void removeAllTextures();

private:
    std::map<std::string, CCTexture2D*> m_textures;
};

} // namespace cocos2d
