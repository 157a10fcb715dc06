// Standard programs. Their sources live here rather than in resource files: every draw depends on them,
// so they must not go missing with a damaged installation.
#include "CCShaderCache.h"

#include "platform/base/fatal_assert.h"

namespace cocos2d {

namespace {

// The one vertex source shared by the two textured programs: it passes the texture coordinate
// through unchanged.
constexpr const char* kPositionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
})";

constexpr const char* kPositionTextureFrag = R"(
varying vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(CC_Texture0, v_texCoord);
})";

constexpr const char* kPositionUColorVert = R"(
attribute vec4 a_position;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
})";

constexpr const char* kPositionUColorFrag = R"(
uniform vec4 u_color;
void main() {
    gl_FragColor = u_color;
})";

constexpr const char* kPositionTextureUColorFrag = R"(
uniform vec4 u_color;
varying vec2 v_texCoord;
void main() {
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_color;
})";

// The single cache: null until the first sharedShaderCache() and again after
// purgeSharedShaderCache().
CCShaderCache* g_cache = nullptr;

// Attributes are bound before link() because GL applies attribute locations only when a program
// links. A failed compile is carried in ok, so compile and link failures reach the same assert.
std::unique_ptr<CCGLProgram> Build(const char* vert, const char* frag, bool textured) {
    auto program = std::make_unique<CCGLProgram>();
    bool ok = program->initWithVertexShaderByteArray(vert, frag);
    program->addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    if (textured) program->addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    ok = ok && program->link();
    // These sources are fixed and known good: failing here means the GL context is unusable.
    FATAL_ASSERT_MSG(ok, "standard GL program builds");
    // Run only after a successful link, since uniform locations exist only in a linked program.
    program->updateUniforms();
    return program;
}

} // namespace

// The cache is built lazily, so the first call must come from the GL thread with a context
// current.
CCShaderCache* CCShaderCache::sharedShaderCache() {
    if (!g_cache) {
        g_cache = new CCShaderCache;
        g_cache->loadDefaultShaders();
    }
    return g_cache;
}

void CCShaderCache::purgeSharedShaderCache() {
    // Deleting the cache destroys every program it holds; resetting the pointer lets the next call
    // rebuild them.
    delete g_cache;
    g_cache = nullptr;
}

void CCShaderCache::loadDefaultShaders() {
    // The keys are the constants from the header, which is how programForKey finds these programs.
    addProgram(Build(kPositionTextureVert, kPositionTextureFrag, true), kCCShader_PositionTexture);
    addProgram(Build(kPositionUColorVert, kPositionUColorFrag, false), kCCShader_Position_uColor);
    addProgram(Build(kPositionTextureVert, kPositionTextureUColorFrag, true),
               kCCShader_PositionTexture_uColor);
}

CCGLProgram* CCShaderCache::programForKey(const char* key) {
    // A null key is looked up as the empty string rather than dereferenced.
    auto it = m_programs.find(key ? key : "");
    return it == m_programs.end() ? nullptr : it->second.get();
}

void CCShaderCache::addProgram(std::unique_ptr<CCGLProgram> program, const char* key) {
    // Assigning to the map destroys any program already kept under this key.
    m_programs[key] = std::move(program);
}

} // namespace cocos2d
