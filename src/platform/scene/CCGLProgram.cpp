// GLSL programs with the desktop preamble and the built-in uniforms.
#include "CCGLProgram.h"

#include "kazmath.h"
#include "platform/gl/context_host.h"

#include <cstdio>
#include <vector>

namespace cocos2d {

namespace {

// #line keeps the compiler's line numbers those of the shader file.
constexpr const char* kPreamble = "#version 120\n"
                                  "#define lowp\n"
                                  "#define mediump\n"
                                  "#define highp\n"
                                  "uniform mat4 CC_MVPMatrix;\n"
                                  "uniform sampler2D CC_Texture0;\n"
                                  "#line 0\n";

// A shader's or program's info log as text. The reported length counts the terminating NUL, so 1
// or less means there is no message and the result is "".
std::string InfoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return {};
    std::vector<char> text(static_cast<size_t>(length));
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

} // namespace

// Frees shaders that are still held, which happens when link() never ran, and then the program.
CCGLProgram::~CCGLProgram() {
    deleteShaders();
    if (m_program) glDeleteProgram(m_program);
}

void CCGLProgram::deleteShaders() {
    if (m_vertShader) glDeleteShader(m_vertShader);
    if (m_fragShader) glDeleteShader(m_fragShader);
    // Zero marks "no shader"; link() relies on this to refuse to link.
    m_vertShader = m_fragShader = 0;
}

bool CCGLProgram::compileShader(GLuint* shader, GLenum type, const char* source) {
    // A null source returns before any shader is created, so *shader keeps its old value (0 after
    // deleteShaders).
    if (!source) return false;
    *shader = glCreateShader(type);
    // The preamble and the source are passed as two strings and compiled as one text; the #line in
    // the preamble makes the source's line numbering restart.
    const GLchar* sources[] = {kPreamble, source};
    glShaderSource(*shader, 2, sources, nullptr);
    glCompileShader(*shader);
    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return true;
    const char* kind = type == GL_VERTEX_SHADER ? "vertex" : "fragment";
    // The handle stays in *shader even on failure, so the caller's deleteShaders can free it.
    // m_log accumulates, so a fragment failure after a vertex failure prints both messages.
    m_log += std::string(kind) + " shader: " + InfoLog(*shader, false);
    std::fprintf(stderr, "GL program: the %s shader does not compile:\n%s\n", kind, m_log.c_str());
    return false;
}

bool CCGLProgram::initWithVertexShaderByteArray(const char* vertexSource, const char* fragmentSource) {
    ASSERT_CONTEXT_THREAD();
    // Each call drops the previous shaders, program and log, so one object can be initialised
    // again.
    deleteShaders();
    if (m_program) glDeleteProgram(m_program);
    m_program = glCreateProgram();
    m_linked = false;
    m_log.clear();
    bool ok = compileShader(&m_vertShader, GL_VERTEX_SHADER, vertexSource);
    // The fragment call comes first in the && so that it is not short-circuited. Both shaders are
    // compiled and both errors logged in one pass.
    ok = compileShader(&m_fragShader, GL_FRAGMENT_SHADER, fragmentSource) && ok;
    if (!ok) {
        deleteShaders();
        return false;
    }
    // Shaders are attached only when both compiled; otherwise the new program is left empty and
    // link() refuses it.
    glAttachShader(m_program, m_vertShader);
    glAttachShader(m_program, m_fragShader);
    return true;
}

void CCGLProgram::addAttribute(const char* name, GLuint index) {
    // The binding takes effect at the next glLinkProgram, which is why it must precede link().
    if (m_program) glBindAttribLocation(m_program, index, name);
}

bool CCGLProgram::link() {
    // Rejects a failed or missing init. A second link() also lands here, because the first deleted
    // the shaders, and it leaves the program marked unlinked.
    if (!m_program || !m_vertShader || !m_fragShader) {
        m_linked = false;
        return false;
    }
    glLinkProgram(m_program);
    // The linked program keeps the code; the shader objects are no longer needed.
    glDetachShader(m_program, m_vertShader);
    glDetachShader(m_program, m_fragShader);
    deleteShaders();
    GLint status = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &status);
    // m_linked gates use(), updateUniforms and getUniformLocationForName.
    m_linked = status == GL_TRUE;
    if (!m_linked) {
        m_log += "link: " + InfoLog(m_program, true);
        std::fprintf(stderr, "GL program: linking failed:\n%s\n", m_log.c_str());
    }
    return m_linked;
}

void CCGLProgram::updateUniforms() {
    if (!m_linked) return;
    // The location is -1 when the compiler dropped an unused uniform, so setUniformsForBuiltins
    // then does nothing.
    m_uniformMVPMatrix = glGetUniformLocation(m_program, "CC_MVPMatrix");
    m_uniformSampler = glGetUniformLocation(m_program, "CC_Texture0");
    // glUniform acts on the current program, so the program is made current before the sampler is
    // set.
    use();
    setUniformLocationWith1i(m_uniformSampler, 0);
}

void CCGLProgram::use() {
    ASSERT_CONTEXT_THREAD();
    // An unlinked program binds 0, so the following draws use no program.
    glUseProgram(m_linked ? m_program : 0);
}

void CCGLProgram::setUniformsForBuiltins() {
    if (m_uniformMVPMatrix < 0) return;
    kmMat4 projection, modelview, mvp;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    // mvp = projection * modelview. The matrix is passed without transposing (GL_FALSE) because it
    // is already column-major.
    kmMat4Multiply(&mvp, &projection, &modelview);
    glUniformMatrix4fv(m_uniformMVPMatrix, 1, GL_FALSE, mvp.mat);
}

GLint CCGLProgram::getUniformLocationForName(const char* name) const {
    // Gives -1 for an unlinked program or a null name, the same value GL gives for an unknown
    // name.
    if (!m_linked || !name) return -1;
    return glGetUniformLocation(m_program, name);
}

// These setters act on whichever program is current, not necessarily this one.
void CCGLProgram::setUniformLocationWith1i(GLint location, GLint i1) { glUniform1i(location, i1); }

void CCGLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) { glUniform1f(location, f1); }

void CCGLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    glUniform3f(location, f1, f2, f3);
}

void CCGLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    glUniform4f(location, f1, f2, f3, f4);
}

} // namespace cocos2d
