// GPU image filters: one catalogue algorithm with its own parameter values and its own compiled program.
//
// A filter is valid when its program was built; a filter whose name or id is not in the catalogue, or
// whose shader files are missing or do not compile or link, is invalid: it has no program and the layers
// refuse it. Parameter 0 is always "opacity", which the drawing code sets from the layer's opacity.
//
// Thread: the GL thread only (creating a filter compiles a program; setting a value loads uniforms).
#pragma once

#include "gpu/CImageFilterInfo.h"
#include "platform/scene/CCGLProgram.h"

#include <memory>
#include <string>
#include <vector>

class CGPUImageFilter {
public:
    explicit CGPUImageFilter(ENUM_IMAGE_ALGORITHM id);
    explicit CGPUImageFilter(const std::string& name);
    virtual ~CGPUImageFilter();

    // Builds the program of `id` from its shader files and takes the catalogue record (values at their
    // defaults). On failure the filter stays without a program and GetError() says why.
    void InitImageFilter(ENUM_IMAGE_ALGORITHM id);
    // Index 0 to parameter count - 1 ("opacity" is 0); any other index is a programming error.
    VARIABLE_VALUE GetValue(int index) const;
    // Stores the value, then Use(): the program is current with every uniform loaded afterwards.
    void SetValue(int index, VARIABLE_VALUE value);
    // Makes the program current and loads the built-in uniforms and one uniform per parameter. Nothing for
    // an invalid filter.
    void Use();

    std::unique_ptr<cocos2d::CCGLProgram> m_pProgram;
    _structAlgorithmItem m_Algorithm;

    const std::string& GetError() const { return m_error; }

private:
    void Fail(const std::string& why);

    // The uniform location of each parameter, -1 where the shader has none.
    std::vector<GLint> m_uniformLocations;
    std::string m_error;
};

class CImageFilter {
public:
    // The int argument is not used.
    CImageFilter(int, ENUM_IMAGE_ALGORITHM id);
    CImageFilter(int, const std::string& name);
    virtual ~CImageFilter();
    CImageFilter(const CImageFilter&) = delete;
    CImageFilter& operator=(const CImageFilter&) = delete;

    bool IsValid() const { return m_pGPUFilter->m_pProgram != nullptr; }
    VARIABLE_VALUE GetValue(int index) const { return m_pGPUFilter->GetValue(index); }
    void SetValue(int index, VARIABLE_VALUE value) { m_pGPUFilter->SetValue(index, value); }
    void Use() { m_pGPUFilter->Use(); }
    std::string GetFilterName() const { return m_pGPUFilter->m_Algorithm.Name; }
    // Copies id, name, type and the parameters with their current values.
    void GetAlgorithm(_structAlgorithmItem& item) const { item = m_pGPUFilter->m_Algorithm; }
    // The algorithm id, -1 for an unknown name.
    int GetType() const { return m_pGPUFilter->m_Algorithm.nAlgorithm; }
    // The filter's program (owned by the filter), nullptr when invalid.
    cocos2d::CCGLProgram* GetProgram() const { return m_pGPUFilter->m_pProgram.get(); }
    // Why the filter is invalid, "" when it is valid.
    const std::string& GetError() const { return m_pGPUFilter->GetError(); }

    std::unique_ptr<CGPUImageFilter> m_pGPUFilter;
};
