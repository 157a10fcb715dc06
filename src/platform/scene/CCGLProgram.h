// A GLSL program built from old-style shader sources (attribute, varying, gl_FragColor), with the
// scene layer's built-in uniforms.
//
// Every source gets a preamble: a #version that allows the old style, empty definitions of the
// precision qualifiers lowp/mediump/highp (so shaders written for embedded GL compile on desktop GL), and
// the declarations of the built-in uniforms, which shaders use without declaring them:
//   uniform mat4 CC_MVPMatrix;       projection * modelview of the matrix stack (setUniformsForBuiltins)
//   uniform sampler2D CC_Texture0;   texture unit 0 (updateUniforms)
//
// Thread: the GL thread only. The program object belongs to the context current at creation.
#pragma once

#include <epoxy/gl.h>

#include <string>

namespace cocos2d {

enum {
    kCCVertexAttrib_Position = 0,
    kCCVertexAttrib_Color = 1,
    kCCVertexAttrib_TexCoords = 2,
};

inline constexpr const char* kCCAttributeNamePosition = "a_position";
inline constexpr const char* kCCAttributeNameColor = "a_color";
inline constexpr const char* kCCAttributeNameTexCoord = "a_texCoord";

class CCGLProgram {
public:
    CCGLProgram() = default;
    ~CCGLProgram();
    CCGLProgram(const CCGLProgram&) = delete;
    CCGLProgram& operator=(const CCGLProgram&) = delete;

    // Compiles both shaders (sources without the preamble). false when either fails; the compiler's
    // messages are in log() and on the standard error.
    bool initWithVertexShaderByteArray(const char* vertexSource, const char* fragmentSource);
    // Binds an attribute name to a fixed index; call before link().
    void addAttribute(const char* name, GLuint index);
    // Links the compiled shaders; false (messages in log()) when linking fails or nothing was compiled.
    bool link();
    // Looks up the built-in uniforms and points the sampler at unit 0. Makes the program current.
    void updateUniforms();
    void use();
    // Loads CC_MVPMatrix from the matrix stack. The program must be current.
    void setUniformsForBuiltins();

    // -1 when the linked program has no active uniform of that name (compilers drop unused ones).
    GLint getUniformLocationForName(const char* name) const;
    // Each sets a uniform of the current program; location -1 is ignored as GL does.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);

    GLuint getProgram() const { return m_program; }
    bool isLinked() const { return m_linked; }
    // What the compiler and linker said, for error messages.
    const std::string& log() const { return m_log; }

private:
    bool compileShader(GLuint* shader, GLenum type, const char* source);
    void deleteShaders();

    GLuint m_program = 0;
    GLuint m_vertShader = 0;
    GLuint m_fragShader = 0;
    GLint m_uniformMVPMatrix = -1;
    GLint m_uniformSampler = -1;
    bool m_linked = false;
    std::string m_log;
};

} // namespace cocos2d
