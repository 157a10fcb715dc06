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

std::string FontFileForName(const std::string& name, const std::string& style) {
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
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

} // namespace cocos2d
