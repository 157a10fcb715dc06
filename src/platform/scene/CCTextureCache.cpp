// The picture texture cache.
#include "CCTextureCache.h"

#include "CCFileUtils.h"
#include "CCTexture2D.h"
#include "platform/imaging/imaging.h"

#include <cstdio>
#include <vector>

namespace cocos2d {

namespace {
// The one shared cache: made on the first sharedTextureCache call, and set back to null by
// purgeSharedTextureCache.
CCTextureCache* g_cache = nullptr;
}

CCTextureCache* CCTextureCache::sharedTextureCache() {
    if (!g_cache) g_cache = new CCTextureCache;
    return g_cache;
}

void CCTextureCache::purgeSharedTextureCache() {
    // This drops the reference that the cache got from new. If nothing else retains the cache, the
    // destructor then releases every texture.
    if (g_cache) g_cache->release();
    g_cache = nullptr;
}

CCTextureCache::~CCTextureCache() { removeAllTextures(); }

CCTexture2D* CCTextureCache::addImage(const char* fileName) {
    // Names are resolved to full paths before the look-up, so two names for one file share one
    // texture entry.
    const std::string path = CCFileUtils::sharedFileUtils()->fullPathForFilename(fileName);
    if (path.empty()) {
        std::fprintf(stderr, "texture cache: no picture named \"%s\"\n", fileName ? fileName : "");
        return nullptr;
    }
    // A hit returns the same texture without decoding again.
    if (CCTexture2D* cached = textureForKey(path)) return cached;
    const cv::Mat image = imaging::decodeImageFile(path, imaging::DecodeChannels::AsStored);
    if (image.empty()) {
        std::fprintf(stderr, "texture cache: \"%s\" is no readable picture\n", path.c_str());
        return nullptr;
    }
    // The size is computed in size_t before multiplying. For example, a 100 x 50 picture needs
    // 20000 bytes.
    std::vector<unsigned char> pixels(static_cast<size_t>(image.cols) * image.rows * 4);
    if (!imaging::toPremultipliedRGBA(image, image.cols, image.rows, imaging::RowOrder::TopFirst,
                                      pixels.data()))
        return nullptr;
    auto* texture = new CCTexture2D;
    const auto width = static_cast<unsigned>(image.cols), height = static_cast<unsigned>(image.rows);
    // The content size is the pixel size, one pixel per point.
    if (!texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, width, height,
                               CCSize(float(width), float(height)))) {
        // This frees the texture made with new, for example when the picture is larger than the GL
        // limit.
        texture->release();
        return nullptr;
    }
    // The reference that new created becomes the cache's reference. Callers that keep the texture
    // past removeAllTextures must retain it themselves.
    m_textures[path] = texture;
    return texture;
}

CCTexture2D* CCTextureCache::textureForKey(const std::string& fullPath) const {
    const auto it = m_textures.find(fullPath);
    return it == m_textures.end() ? nullptr : it->second;
}

void CCTextureCache::removeAllTextures() {
    // The map is emptied before any release runs, so code reached through a release finds the
    // cache empty.
    std::map<std::string, CCTexture2D*> textures;
    textures.swap(m_textures);
    for (auto& [path, texture] : textures) texture->release();
}

} // namespace cocos2d
