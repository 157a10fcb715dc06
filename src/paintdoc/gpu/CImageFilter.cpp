// Filter programs: built from the shader resource files of the catalogue, with one uniform per parameter.
#include "gpu/CImageFilter.h"

#include "platform/base/fatal_assert.h"
#include "platform/gl/context_host.h"
#include "platform/scene/CCFileUtils.h"

#include <cstdio>

namespace {

// The shader text of a resource name; false when the file is missing or unreadable.
bool ReadShader(const char* name, std::string* text) {
    // fullPathForFilename is asked first; an empty path ends the check there and getStringFromFile
    // is never called.
    cocos2d::CCFileUtils* files = cocos2d::CCFileUtils::sharedFileUtils();
    const std::string path = files->fullPathForFilename(name);
    return !path.empty() && files->getStringFromFile(path, text);
}

} // namespace

CGPUImageFilter::CGPUImageFilter(ENUM_IMAGE_ALGORITHM id) { InitImageFilter(id); }

// The registry index that GetAlgorithmFromName writes is not used here.
CGPUImageFilter::CGPUImageFilter(const std::string& name) {
    int index = -1;
    const int id = CImageFilterInfo::GetImageFilterInfoInstance()->GetAlgorithmFromName(name, index);
    // An unknown name leaves m_Algorithm as a fresh record (nAlgorithm -1, no parameters) and no
    // program, so the filter is invalid. Fail is not called because there is no filter name to put
    // in its message.
    if (id < 0) {
        m_error = "there is no image filter named \"" + name + "\"";
        return;
    }
    InitImageFilter(static_cast<ENUM_IMAGE_ALGORITHM>(id));
}

CGPUImageFilter::~CGPUImageFilter() = default;

// Dropping the program is what makes CImageFilter::IsValid false and Use a no-op; the message is
// also printed to stderr.
void CGPUImageFilter::Fail(const std::string& why) {
    m_pProgram.reset();
    m_error = "image filter \"" + m_Algorithm.Name + "\" cannot be used: " + why;
    std::fprintf(stderr, "%s\n", m_error.c_str());
}

void CGPUImageFilter::InitImageFilter(ENUM_IMAGE_ALGORITHM id) {
    ASSERT_CONTEXT_THREAD();
    // The shader table is searched by id, not by position, so its rows need not follow the enum's
    // order.
    const SHADER_FILE_ITEM* row = nullptr;
    for (const SHADER_FILE_ITEM& r : CImageFilterInfo::s_ShaderFile) {
        if (r.nAlgorithm == id) {
            row = &r;
            break;
        }
    }
    if (!row) {
        m_error = "there is no image filter with id " + std::to_string(static_cast<int>(id));
        return;
    }
    // The record comes first so that a failure below can name the filter.
    const int nRet = CImageFilterInfo::GetImageFilterInfoInstance()->GetAlogorithmItem(id, m_Algorithm);
    // Every id in the shader table must also be in the catalogue; a missing record stops the
    // program here.
    FATAL_ASSERT(nRet == 0);
    // Clearing the error here means a later successful build leaves GetError empty.
    m_error.clear();

    std::string vertex, fragment;
    if (!ReadShader(row->szVertexShader, &vertex)) {
        Fail(std::string("its shader file \"") + row->szVertexShader + "\" is missing or unreadable");
        return;
    }
    if (!ReadShader(row->szFragmentShader, &fragment)) {
        Fail(std::string("its shader file \"") + row->szFragmentShader + "\" is missing or unreadable");
        return;
    }
    m_pProgram = std::make_unique<cocos2d::CCGLProgram>();
    if (!m_pProgram->initWithVertexShaderByteArray(vertex.c_str(), fragment.c_str())) {
        Fail("its shaders do not compile: " + m_pProgram->log());
        return;
    }
    // The attribute names are bound before link() because attribute bindings only take effect when
    // the program links.
    m_pProgram->addAttribute(cocos2d::kCCAttributeNamePosition, cocos2d::kCCVertexAttrib_Position);
    m_pProgram->addAttribute(cocos2d::kCCAttributeNameTexCoord, cocos2d::kCCVertexAttrib_TexCoords);
    if (!m_pProgram->link()) {
        Fail("its shaders do not link: " + m_pProgram->log());
        return;
    }
    // updateUniforms after link fetches the built-in uniform locations that setUniformsForBuiltins
    // in Use relies on.
    m_pProgram->updateUniforms();

    // A parameter whose uniform the shader lacks (or the compiler dropped) has no effect; say so once
    // rather than on every draw.
    m_uniformLocations.clear();
    for (const UNI_VARIABLE& p : m_Algorithm.vectorParam) {
        const GLint location = m_pProgram->getUniformLocationForName(p.szName);
        if (location < 0) {
            std::fprintf(stderr,
                         "image filter \"%s\": the shader has no uniform \"%s\"; the parameter is ignored\n",
                         m_Algorithm.Name.c_str(), p.szName);
        }
        // The location is pushed even when it is -1, so m_uniformLocations stays index-parallel to
        // vectorParam; Use reads both with the same index.
        m_uniformLocations.push_back(location);
    }
}

VARIABLE_VALUE CGPUImageFilter::GetValue(int index) const {
    FATAL_ASSERT_MSG(index >= 0 && index < static_cast<int>(m_Algorithm.vectorParam.size()), "false");
    return m_Algorithm.vectorParam[static_cast<size_t>(index)].varValue;
}

void CGPUImageFilter::SetValue(int index, VARIABLE_VALUE value) {
    FATAL_ASSERT_MSG(index >= 0 && index < static_cast<int>(m_Algorithm.vectorParam.size()), "false");
    m_Algorithm.vectorParam[static_cast<size_t>(index)].varValue = value;
    // Each SetValue reloads every uniform, not only the one that changed, and leaves this program
    // current.
    Use();
}

void CGPUImageFilter::Use() {
    ASSERT_CONTEXT_THREAD();
    // A program exists only after InitImageFilter got through its loop, so m_uniformLocations has
    // one entry per parameter whenever this line passes.
    if (!m_pProgram) return;
    m_pProgram->use();
    m_pProgram->setUniformsForBuiltins();
    for (size_t i = 0; i < m_Algorithm.vectorParam.size(); ++i) {
        const UNI_VARIABLE& p = m_Algorithm.vectorParam[i];
        const GLint location = m_uniformLocations[i];
        const uint32_t c = p.varValue.uColor;
        // Red is the low byte. For example, kGrey 0x808080 gives 128 / 255, about 0.502, for each
        // channel.
        const auto channel = [c](int shift) { return static_cast<float>((c >> shift) & 0xFFu) / 255.0f; };
        switch (p.nType) {
        case PARAM_TYPE_INT:
            if (location >= 0) m_pProgram->setUniformLocationWith1i(location, p.varValue.nValue);
            break;
        case PARAM_TYPE_FLOAT:
            if (location >= 0) m_pProgram->setUniformLocationWith1f(location, p.varValue.fValue);
            break;
        case PARAM_TYPE_RGBA:
            if (location >= 0)
                m_pProgram->setUniformLocationWith4f(location, channel(0), channel(8), channel(16),
                                                     channel(24));
            break;
        case PARAM_TYPE_RGB:
            if (location >= 0)
                m_pProgram->setUniformLocationWith3f(location, channel(0), channel(8), channel(16));
            break;
        // These parameter types have no uniform and are skipped. Any type not listed stops the
        // program.
        case PARAM_TYPE_TEXT:
        case PARAM_TYPE_RESERVED:
        case PARAM_TYPE_TEXT_8:
            break;
        default:
            FATAL_ASSERT(false);
        }
    }
    m_pProgram->updateUniforms();
}

// The GPU filter is always created, even for an unknown name or id, so the inline wrappers
// dereference m_pGPUFilter without a check.
CImageFilter::CImageFilter(int, ENUM_IMAGE_ALGORITHM id)
    : m_pGPUFilter(std::make_unique<CGPUImageFilter>(id)) {}

CImageFilter::CImageFilter(int, const std::string& name)
    : m_pGPUFilter(std::make_unique<CGPUImageFilter>(name)) {}

CImageFilter::~CImageFilter() = default;
