// GL programs: the desktop preamble lets embedded-style shaders compile, attributes land on their fixed
// indices, failures are reported with the compiler's words, and the built-in matrix comes from the stack.
#include "scene_test_support.h"

namespace cocos2d {
namespace {

// The vertex shader declares neither CC_MVPMatrix nor a version, and it uses the mediump
// qualifier. The program has to supply these for the shader to compile.
constexpr const char* kVertex = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main() {
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
})";

// The fragment shader samples CC_Texture0 and multiplies by u_color. Both are therefore active and
// have uniform locations after linking.
constexpr const char* kFragment = R"(
varying mediump vec2 v_texCoord;
uniform lowp vec4 u_color;
void main() {
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_color;
})";

TEST(GLProgram, BuildsWithPrecisionQualifiersAndFixedAttributes) {
    CCGLProgram program;
    // The log is printed only when the assertion fails, so the compiler's own message shows.
    ASSERT_TRUE(program.initWithVertexShaderByteArray(kVertex, kFragment)) << program.log();
    // The attributes are bound before link so the bindings take effect. The checks below expect
    // position at index 0 and texture coordinates at index 2.
    program.addAttribute(kCCAttributeNamePosition, kCCVertexAttrib_Position);
    program.addAttribute(kCCAttributeNameTexCoord, kCCVertexAttrib_TexCoords);
    ASSERT_TRUE(program.link()) << program.log();
    // After this call the test expects the program to be current and the CC_Texture0 sampler to be
    // set to unit 0.
    program.updateUniforms();
    EXPECT_EQ(glGetAttribLocation(program.getProgram(), "a_position"), 0);
    EXPECT_EQ(glGetAttribLocation(program.getProgram(), "a_texCoord"), 2);
    EXPECT_GE(program.getUniformLocationForName("u_color"), 0);
    EXPECT_EQ(program.getUniformLocationForName("u_missing"), -1);

    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), program.getProgram());
    GLint sampler = -1;
    glGetUniformiv(program.getProgram(), program.getUniformLocationForName("CC_Texture0"), &sampler);
    EXPECT_EQ(sampler, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GLProgram, LoadsTheMatrixStackIntoTheBuiltInMatrix) {
    CCGLProgram program;
    ASSERT_TRUE(program.initWithVertexShaderByteArray(kVertex, kFragment));
    ASSERT_TRUE(program.link());
    program.updateUniforms();
    kmMat4 projection;
    // For x in 0..10 and y in 0..20 the diagonal is 2/10 = 0.2 and 2/20 = 0.1. The x translation
    // is -(10+0)/(10-0) = -1, which matches the three values checked below.
    kmMat4OrthographicProjection(&projection, 0, 10, 0, 20, -1, 1);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLPushMatrix();
    kmGLLoadMatrix(&projection);
    program.setUniformsForBuiltins();
    // Popping straight after the upload leaves the projection stack as it was. The uniform keeps
    // the values already loaded.
    kmGLPopMatrix();
    kmGLMatrixMode(KM_GL_MODELVIEW);

    GLfloat loaded[16];
    glGetUniformfv(program.getProgram(), program.getUniformLocationForName("CC_MVPMatrix"), loaded);
    EXPECT_FLOAT_EQ(loaded[0], 0.2f);
    EXPECT_FLOAT_EQ(loaded[5], 0.1f);
    EXPECT_FLOAT_EQ(loaded[12], -1.0f);
}

TEST(GLProgram, ReportsCompileAndLinkFailures) {
    const struct {
        const char* vertex;
        const char* fragment;
        const char* expected; // in the log
    } cases[] = {
        {kVertex, "void main() { gl_FragColor = undefined_thing; }", "fragment shader"},
        {"void main() { gl_Position = 1; }", kFragment, "vertex shader"},
        // Compiles, but the fragment shader reads a varying the vertex shader never writes.
        {"attribute vec4 a_position; void main() { gl_Position = a_position; }",
         "varying vec2 v_other; void main() { gl_FragColor = vec4(v_other, 0.0, 1.0); }", "link"},
    };
    for (const auto& c : cases) {
        CCGLProgram program;
        const bool compiled = program.initWithVertexShaderByteArray(c.vertex, c.fragment);
        // Because of the short-circuit, link runs only if both shaders compiled. A compile failure
        // therefore also counts as "not linked".
        const bool linked = compiled && program.link();
        EXPECT_FALSE(linked) << c.expected;
        EXPECT_FALSE(program.isLinked());
        EXPECT_NE(program.log().find(c.expected), std::string::npos) << program.log();
        // Calling use and looking up a uniform on a failed program is expected to be harmless, and
        // the lookup should give -1.
        program.use(); // harmless on a failed program
        EXPECT_EQ(program.getUniformLocationForName("u_color"), -1);
    }
    CCGLProgram empty;
    // A null vertex source is refused, and linking a program that was never initialised also
    // fails.
    EXPECT_FALSE(empty.initWithVertexShaderByteArray(nullptr, kFragment));
    EXPECT_FALSE(empty.link());
}

TEST(ShaderCache, HoldsTheStandardPrograms) {
    CCShaderCache* cache = CCShaderCache::sharedShaderCache();
    for (const char* key :
         {"ShaderPositionTexture", "ShaderPosition_uColor", "ShaderPositionTexture_uColor"}) {
        CCGLProgram* program = cache->programForKey(key);
        ASSERT_NE(program, nullptr) << key;
        EXPECT_TRUE(program->isLinked()) << key;
    }
    // Only the three keys above are expected. The position-colour program is not in the cache.
    EXPECT_EQ(cache->programForKey("ShaderPositionColor"), nullptr);
    EXPECT_GE(cache->programForKey("ShaderPosition_uColor")->getUniformLocationForName("u_color"), 0);
}

} // namespace
} // namespace cocos2d
