// The registry of GL objects that all textures of one canvas share: the scratch render target, the
// default image filter and the text-style programs, kept per canvas ("context") and freed with it.
//
// A canvas makes itself current when it opens a document; lookups go to the current canvas. Objects are
// created lazily (InitMyProgram, CDisplayTexture::GetTempFBOTexture) and freed by FreeAll when their
// canvas is destroyed. Thread: the GL thread only; no lock.
#pragma once

#include <cstdint>
#include <vector>

// Spelled so: the name is part of the engine's interface.
enum GLOABL_OBJECT_ID : int32_t {
    OBJECT_TEMP_FBO = 0,
    OBJECT_DEFAULT_FILTER = 1,
    OBJECT_TEXTSTYLE0_PROGRAM = 2,
    OBJECT_TEXTSTYLE11_PROGRAM = 3,
};

struct OBJECT_INFO_SAVE {
    GLOABL_OBJECT_ID id;
    void* context; // the canvas the object belongs to; set by Save
    void* object;
    void (*pfnFree)(void* object); // frees the object; nullptr: the object is not freed
};

class CDWContextInfo {
public:
    // The process's registry, created empty on the first call and never destroyed.
    static CDWContextInfo* GetCDWContextInfo();
    virtual ~CDWContextInfo();

    // Makes `context` current, remembering it among the contexts.
    void SetCurrentContext(void* context);
    void* GetCurrentContext() const { return m_pCurrentContext; }
    // Appends the record with its context set to the current context. Callers look first: no test for
    // a record with the same id.
    void Save(OBJECT_INFO_SAVE info);
    // The object saved under `id` for the current context, nullptr when there is none.
    void* GetObject(GLOABL_OBJECT_ID id) const { return GetObjectOfContext(m_pCurrentContext, id); }
    // The same for a given context (textures ask for the canvas they were made under).
    void* GetObjectOfContext(void* context, GLOABL_OBJECT_ID id) const;
    // Whether the current context has a record for `id` (its object may be nullptr: a failed build).
    bool HasObject(GLOABL_OBJECT_ID id) const;
    // Frees every object of `context`, forgets the context and makes the last remaining context current;
    // warns when objects of other canvases remain.
    void FreeAll(void* context);

    std::vector<OBJECT_INFO_SAVE> m_vectorObject;
    std::vector<void*> m_vectorContext;
    void* m_pCurrentContext = nullptr;

private:
    CDWContextInfo() = default;
    const OBJECT_INFO_SAVE* FindRecord(void* context, GLOABL_OBJECT_ID id) const;
};

// Free callbacks of the registry's objects; each ignores nullptr.
void FreeDisplay(void* object);     // a CDisplayTexture
void FreeImageFilter(void* object); // a CImageFilter
void FreeCCGLProgram(void* object); // a cocos2d::CCGLProgram

// Makes the current canvas's default filter (the opacity filter) and text-style programs when they are
// missing. 0, or -1 when the default filter cannot be built: the message has been printed and textures
// are drawn without their opacity until the shader resources are repaired.
int InitMyProgram();

class CImageFilter;
// The default filter of the canvas `*context` a texture was made under. When that canvas has been freed
// the current canvas takes its place (and `*context` becomes it), so a freed filter is never returned.
CImageFilter* DefaultFilterOf(void** context);
