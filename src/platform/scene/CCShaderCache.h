// The standard programs of the scene layer, built on first use and kept by key:
//   "ShaderPositionTexture"         a_position, a_texCoord; the texture as it is
//   "ShaderPosition_uColor"         a_position; the uniform colour "u_color"
//   "ShaderPositionTexture_uColor"  a_position, a_texCoord; the texture times "u_color"
//
// Thread: the GL thread only. The programs belong to the current context: purge the cache before that
// context is destroyed.
#pragma once

#include "CCGLProgram.h"

#include <map>
#include <memory>
#include <string>

namespace cocos2d {

inline constexpr const char* kCCShader_PositionTexture = "ShaderPositionTexture";
inline constexpr const char* kCCShader_Position_uColor = "ShaderPosition_uColor";
inline constexpr const char* kCCShader_PositionTexture_uColor = "ShaderPositionTexture_uColor";

class CCShaderCache {
public:
    // The cache, with the standard programs built (needs a current GL context).
    static CCShaderCache* sharedShaderCache();
    // Deletes the cache and its programs; the next sharedShaderCache() builds them again.
    static void purgeSharedShaderCache();

    // The program kept under `key`, or nullptr. The cache owns it.
    CCGLProgram* programForKey(const char* key);
    // Keeps `program` under `key`, replacing (and deleting) any program kept there.
    void addProgram(std::unique_ptr<CCGLProgram> program, const char* key);

private:
    void loadDefaultShaders();

    std::map<std::string, std::unique_ptr<CCGLProgram>> m_programs;
};

} // namespace cocos2d
