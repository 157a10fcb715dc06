// The per-canvas object registry and the canvas's shared programs.
#include "gpu/CDWContextInfo.h"

#include "gpu/CDisplayTexture.h"
#include "gpu/CImageFilter.h"
#include "platform/scene/CCFileUtils.h"
#include "platform/scene/CCGLProgram.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The one registry instance, made by GetCDWContextInfo on its first call; nothing here deletes it,
// so the destructor only runs if code elsewhere deletes the pointer.
CDWContextInfo* s_CDWContextInfo = nullptr;

// A text-style program from its two resource files; nullptr (with a message) when they are missing or
// do not build.
std::unique_ptr<cocos2d::CCGLProgram> BuildTextStyleProgram(const char* vertexName,
                                                            const char* fragmentName) {
    // Both shader sources are read through the scene's file utilities, so a name resolves the same
    // way as every other resource. Only a missing file prints a message.
    cocos2d::CCFileUtils* files = cocos2d::CCFileUtils::sharedFileUtils();
    std::string vertex, fragment;
    if (!files->getStringFromFile(files->fullPathForFilename(vertexName), &vertex) ||
        !files->getStringFromFile(files->fullPathForFilename(fragmentName), &fragment)) {
        std::fprintf(stderr, "text style program: the shader files \"%s\" and \"%s\" cannot be read\n",
                     vertexName, fragmentName);
        return nullptr;
    }
    auto program = std::make_unique<cocos2d::CCGLProgram>();
    // A compile or link failure returns nullptr without its own message; the unique_ptr deletes
    // the half-built program.
    if (!program->initWithVertexShaderByteArray(vertex.c_str(), fragment.c_str())) return nullptr;
    // Attributes are bound before link so that position and texture coordinates sit at the
    // vertex-attribute indices the textured-quad drawing feeds.
    program->addAttribute(cocos2d::kCCAttributeNamePosition, cocos2d::kCCVertexAttrib_Position);
    program->addAttribute(cocos2d::kCCAttributeNameTexCoord, cocos2d::kCCVertexAttrib_TexCoords);
    if (!program->link()) return nullptr;
    // Reads the uniform locations, which needs the linked program; only after this is the program
    // handed out.
    program->updateUniforms();
    return program;
}

} // namespace

CDWContextInfo* CDWContextInfo::GetCDWContextInfo() {
    // No lock: the first call, like every other, must come from the GL thread.
    if (!s_CDWContextInfo) s_CDWContextInfo = new CDWContextInfo;
    return s_CDWContextInfo;
}

CDWContextInfo::~CDWContextInfo() {
    // Frees the objects of every context still recorded, not only the current one.
    for (const OBJECT_INFO_SAVE& info : m_vectorObject) {
        if (info.pfnFree) info.pfnFree(info.object);
    }
}

void CDWContextInfo::SetCurrentContext(void* context) {
    // A context is listed once. Making it current again keeps its old place, so FreeAll's fallback
    // depends on first use. For example, A, B, A gives the list [A, B], and FreeAll(A) then makes
    // B current.
    if (std::find(m_vectorContext.begin(), m_vectorContext.end(), context) == m_vectorContext.end())
        m_vectorContext.push_back(context);
    m_pCurrentContext = context;
}

void CDWContextInfo::Save(OBJECT_INFO_SAVE info) {
    // Overwrites whatever context the caller passed, so callers leave it nullptr.
    info.context = m_pCurrentContext;
    m_vectorObject.push_back(info);
}

const OBJECT_INFO_SAVE* CDWContextInfo::FindRecord(void* context, GLOABL_OBJECT_ID id) const {
    // A linear scan in save order; with duplicate records the earliest wins.
    for (const OBJECT_INFO_SAVE& info : m_vectorObject) {
        if (info.id == id && info.context == context) return &info;
    }
    return nullptr;
}

void* CDWContextInfo::GetObjectOfContext(void* context, GLOABL_OBJECT_ID id) const {
    const OBJECT_INFO_SAVE* info = FindRecord(context, id);
    return info ? info->object : nullptr;
}

bool CDWContextInfo::HasObject(GLOABL_OBJECT_ID id) const {
    // A record holding nullptr still counts, which is what keeps InitMyProgram from rebuilding a
    // failed object on every call.
    return FindRecord(m_pCurrentContext, id) != nullptr;
}

void CDWContextInfo::FreeAll(void* context) {
    // Take the records out before freeing: a free callback may reach the registry again.
    std::vector<OBJECT_INFO_SAVE> freed;
    // The records of `context` are copied out, then erased, then freed. A callback that looks this
    // context up again finds nothing instead of a half-freed object.
    auto owned = [context](const OBJECT_INFO_SAVE& info) { return info.context == context; };
    std::copy_if(m_vectorObject.begin(), m_vectorObject.end(), std::back_inserter(freed), owned);
    m_vectorObject.erase(std::remove_if(m_vectorObject.begin(), m_vectorObject.end(), owned),
                         m_vectorObject.end());
    for (const OBJECT_INFO_SAVE& info : freed) {
        if (info.pfnFree) info.pfnFree(info.object);
    }
    m_vectorContext.erase(std::remove(m_vectorContext.begin(), m_vectorContext.end(), context),
                          m_vectorContext.end());
    // With no context left the registry has no current context, so GetObject returns nullptr until
    // SetCurrentContext is called.
    m_pCurrentContext = m_vectorContext.empty() ? nullptr : m_vectorContext.back();
    if (!m_vectorObject.empty()) std::printf("waring! there is other object in CDWContextInfo.\n");
}

// delete on nullptr does nothing, so the nullptr records of failed builds are freed without a
// check.
void FreeDisplay(void* object) { delete static_cast<CDisplayTexture*>(object); }

void FreeImageFilter(void* object) { delete static_cast<CImageFilter*>(object); }

void FreeCCGLProgram(void* object) { delete static_cast<cocos2d::CCGLProgram*>(object); }

int InitMyProgram() {
    CDWContextInfo* registry = CDWContextInfo::GetCDWContextInfo();
    // Fetched before the test: when the record already exists this is the filter whose validity
    // decides the return value.
    auto* filter = static_cast<CImageFilter*>(registry->GetObject(OBJECT_DEFAULT_FILTER));
    if (!registry->HasObject(OBJECT_DEFAULT_FILTER)) {
        filter = new CImageFilter(0, IMAGE_ALGORITHM_OPACITY);
        if (!filter->IsValid()) {
            std::fprintf(
                stderr,
                "The default drawing filter could not be built (%s). Layers will be drawn without their "
                "opacity; reinstall the program's resource files.\n",
                filter->GetError().c_str());
        }
        // Saved even when invalid, so the failure is reported once and not retried on every texture.
        registry->Save({OBJECT_DEFAULT_FILTER, nullptr, filter, FreeImageFilter});
    }
    // One row per text style: its registry id and its two shader resource names.
    const struct {
        GLOABL_OBJECT_ID id;
        const char* vertex;
        const char* fragment;
    } styles[] = {{OBJECT_TEXTSTYLE0_PROGRAM, "textstyle0.vsh", "textstyle0.fsh"},
                  {OBJECT_TEXTSTYLE11_PROGRAM, "textstyle11.vsh", "textstyle11.fsh"}};
    for (const auto& style : styles) {
        // Ids already recorded are skipped, including styles saved as nullptr after a failed
        // build.
        if (registry->HasObject(style.id)) continue;
        // A missing text style is saved as nullptr too: text drawing checks for it, the rest goes on.
        registry->Save({style.id, nullptr, BuildTextStyleProgram(style.vertex, style.fragment).release(),
                        FreeCCGLProgram});
    }
    // The result follows the default filter alone; a missing text style still gives 0.
    return filter->IsValid() ? 0 : -1;
}

CImageFilter* DefaultFilterOf(void** context) {
    CDWContextInfo* registry = CDWContextInfo::GetCDWContextInfo();
    // Looked up under the texture's own canvas, which need not be current.
    auto* filter = static_cast<CImageFilter*>(registry->GetObjectOfContext(*context, OBJECT_DEFAULT_FILTER));
    if (filter) return filter;
    // Not found: that canvas was freed or never built its objects. The current canvas's objects
    // are made if missing, and the texture is moved to the current canvas.
    InitMyProgram();
    *context = registry->GetCurrentContext();
    // Read under the current context, which `*context` now equals.
    return static_cast<CImageFilter*>(registry->GetObject(OBJECT_DEFAULT_FILTER));
}
