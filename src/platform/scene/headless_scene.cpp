// Headless scenes for tests and tools.
#include "headless_scene.h"

#include "CCDirector.h"
#include "CCShaderCache.h"
#include "CCTextureCache.h"

namespace cocos2d {

std::unique_ptr<platform::gl::HeadlessContext> CreateHeadlessScene(int width, int height,
                                                                   std::string* error) {
    auto context = platform::gl::HeadlessContext::Create(width, height, error);
    // The design size equals the context's size, so one point is one pixel.
    if (context) CCDirector::sharedDirector()->setDesignResolutionSize(float(width), float(height));
    return context;
}

void ReleaseHeadlessScene(std::unique_ptr<platform::gl::HeadlessContext>& context) {
    // Textures and programs are GL objects, so they go while the context still exists, before the
    // reset destroys it.
    CCTextureCache::purgeSharedTextureCache();
    CCShaderCache::purgeSharedShaderCache();
    context.reset();
}

} // namespace cocos2d
