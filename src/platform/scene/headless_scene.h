// A scene without a window for tests and tools: a headless GL context whose screen stand-in is also the
// director's design size, and its orderly end (the cached programs go before the context).
#pragma once

#include "platform/gl/headless_context.h"

#include <memory>
#include <string>

namespace cocos2d {

// nullptr and a sentence in `error` when no headless context can be made.
std::unique_ptr<platform::gl::HeadlessContext> CreateHeadlessScene(int width, int height, std::string* error);
// Releases the cached textures and the shader cache's programs, then the context.
void ReleaseHeadlessScene(std::unique_ptr<platform::gl::HeadlessContext>& context);

} // namespace cocos2d
