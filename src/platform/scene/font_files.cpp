// Font look-up through fontconfig with the program's rules.
#include "font_files.h"

#include "CCFileUtils.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <mutex>

namespace cocos2d {

namespace {

// The rules are added to the current configuration once; a missing or broken file leaves the system's.
void LoadProgramRules() {
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string rules = CCFileUtils::sharedFileUtils()->fullPathForFilename("fonts/fonts.conf");
        if (rules.empty()) return;
        FcConfig* config = FcConfigGetCurrent();
        if (!config || !FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcTrue))
            std::fprintf(stderr, "fonts: the rules in \"%s\" could not be loaded\n", rules.c_str());
    });
}

} // namespace

namespace {

// Whether the family that fontconfig matched was asked for: by the name itself or by a rule that put it
// in the name's place (bound strongly), not one of the generic fallbacks that every name gets (bound
// weakly), which would match any name at all.
bool FamilyWasAskedFor(FcPattern* asked, FcPattern* match) {
    FcChar8* matched = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &matched) != FcResultMatch || !matched) return false;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(asked, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i)
        if (value.type == FcTypeString && binding == FcValueBindingStrong &&
            FcStrCmpIgnoreCase(value.u.s, matched) == 0)
            return true;
    return false;
}

std::string MatchFile(const std::string& name, const std::string& style, bool onlyAskedFor) {
    LoadProgramRules();
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return {};
    const std::string family = name.empty() ? "sans" : name;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!style.empty())
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    std::string file;
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path &&
            (!onlyAskedFor || FamilyWasAskedFor(pattern, match)))
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

} // namespace

std::string FontFileForName(const std::string& name, const std::string& style) {
    return MatchFile(name, style, false);
}

std::string FontFileForKnownName(const std::string& name) {
    return name.empty() ? std::string() : MatchFile(name, {}, true);
}

// Several installed copies of one face give the first path in order, so a look-up never wavers.
std::string FontFileForPostScriptName(const std::string& postScriptName) {
    if (postScriptName.empty()) return {};
    LoadProgramRules();
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    std::string file;
    if (pattern && objects) {
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME,
                           reinterpret_cast<const FcChar8*>(postScriptName.c_str()));
        if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) {
            for (int i = 0; i < fonts->nfont; ++i) {
                FcChar8* path = nullptr;
                if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &path) != FcResultMatch || !path)
                    continue;
                const std::string candidate = reinterpret_cast<const char*>(path);
                if (file.empty() || candidate < file) file = candidate;
            }
            FcFontSetDestroy(fonts);
        }
    }
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    return file;
}

} // namespace cocos2d
