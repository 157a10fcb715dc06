// Font names to files: the kit's "Arial" and "Arial-BoldMT" find Liberation Sans and its bold face
// through the program's fontconfig rules, and a label drawn in the bold name is the bolder.
#include "scene_test_support.h"

#include "platform/scene/font_files.h"

#include <string>

namespace cocos2d {
namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(FontFiles, TheKitsNamesResolveToLiberationSansRegularAndBold) {
    const struct {
        const char* name;
        const char* style;
        const char* file;
    } cases[] = {
        {"Arial-BoldMT", "", "/LiberationSans-Bold.ttf"},
        {"Arial", "", "/LiberationSans-Regular.ttf"},
        {"Arial", "Bold", "/LiberationSans-Bold.ttf"},
        {"Liberation Sans", "Bold", "/LiberationSans-Bold.ttf"},
    };
    for (const auto& c : cases) {
        const std::string file = FontFileForName(c.name, c.style);
        EXPECT_TRUE(EndsWith(file, c.file)) << c.name << " " << c.style << " gave " << file;
    }
    EXPECT_FALSE(FontFileForName("").empty());                    // "sans"
    EXPECT_FALSE(FontFileForName("No Such Font At All").empty()); // fontconfig's best match
}

// The font panel's names: an exact PostScript name finds that face and nothing else; a name taken as a
// family counts only when it or a rule names the family found, never the fallback every name gets.
TEST(FontFiles, PostScriptAndKnownNamesFindTheirFaceOrNothing) {
    const struct {
        std::string (*lookUp)(const std::string&);
        const char* name;
        const char* file; // "" for none
    } cases[] = {
        {FontFileForPostScriptName, "LiberationSans-Bold", "/LiberationSans-Bold.ttf"},
        {FontFileForPostScriptName, "DejaVuSans", "/DejaVuSans.ttf"},
        {FontFileForPostScriptName, "Arial-BoldMT", ""}, // no installed face carries it
        {FontFileForPostScriptName, "", ""},
        {FontFileForKnownName, "Arial-BoldMT", "/LiberationSans-Bold.ttf"},
        {FontFileForKnownName, "Arial", "/LiberationSans-Regular.ttf"},
        {FontFileForKnownName, "DejaVu Sans", "/DejaVuSans.ttf"},
        {FontFileForKnownName, "No Such Font At All", ""},
        {FontFileForKnownName, "", ""},
    };
    for (const auto& c : cases) {
        const std::string file = c.lookUp(c.name);
        if (*c.file == 0)
            EXPECT_EQ(file, "") << c.name;
        else
            EXPECT_TRUE(EndsWith(file, c.file)) << c.name << " gave " << file;
    }
}

TEST(FontFiles, ALabelInTheBoldNameInksMoreThanInTheRegularOne) {
    auto ink = [](const char* font) {
        CCLabelTTF* label = CCLabelTTF::create("Spacing", font, 12);
        auto target = CCRenderTexture::create(64, 32);
        target->beginWithClear(0, 0, 0, 0);
        label->setAnchorPoint(CCPointZero);
        label->visit();
        const std::vector<unsigned char> pixels = scene_test::ReadPixels(0, 0, 64, 32);
        target->end();
        long sum = 0;
        for (size_t i = 3; i < pixels.size(); i += 4) sum += pixels[i];
        return sum;
    };
    EXPECT_GT(ink("Arial-BoldMT"), ink("Arial") * 11 / 10);
}

} // namespace
} // namespace cocos2d
