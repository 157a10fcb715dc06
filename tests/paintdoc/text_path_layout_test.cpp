// Text along a path, with a fake font: "T" is 40 wide (a space is 20, the gap at spacing 1 is 10) and every
// other character 30, unless the test's table says otherwise.
#include "text/TextPathLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A straight path along y = 100 from x = 0 to x = 800. The inner points at 50 and 700 spread the
// samples unevenly in x: in the table below, sample 116 lies near x = 39.8, not at 800 × 116 /
// 1000.
const dwpoint kDefaultPath[4] = {{0, 100}, {50, 100}, {700, 100}, {800, 100}};

// Widths are right edges looked up by the first character only; `other` covers every character
// missing from `edges`. `asked` logs each lookup in order, so tests can check which characters
// were measured.
struct FakeFont {
    FakeFont() { edges[L'T'] = 40.0f; }
    std::map<wchar_t, float> edges;
    float other = 30.0f;
    mutable std::vector<wchar_t> asked;
    CharacterRightEdge Measure() const {
        // The callable captures `this`, so the font must outlive it. Layout's default `FakeFont{}`
        // lives until the call's full expression ends.
        return [this](const wchar_t* one) {
            asked.push_back(one[0]);
            auto it = edges.find(one[0]);
            return it == edges.end() ? other : it->second;
        };
    }
};

// Places `text` on `path` with the given font and spacing and returns the characters that fit.
// EXPECT rather than ASSERT keeps a non-zero result from hiding the placements.
std::vector<CHARACTER_INFO> Layout(const std::wstring& text, TEXT_ALIGMENT alignment,
                                   const dwpoint (&path)[4] = kDefaultPath, const FakeFont& font = FakeFont{},
                                   float spacing = 1.0f) {
    std::vector<CHARACTER_INFO> out;
    EXPECT_EQ(0, GetPathPoints(path, text, out, alignment, spacing, font.Measure()));
    return out;
}

// The sample each character was placed at (-1 when its position is no sample).
std::vector<int> SampleIndices(const std::vector<CHARACTER_INFO>& placed, const dwpoint (&path)[4]) {
    // Exact float equality works only because the layout puts each character on a sample point.
    // The loop stops at the first match.
    const std::vector<dwpoint> samples = SamplePath(path);
    std::vector<int> indices;
    for (const CHARACTER_INFO& info : placed) {
        int found = -1;
        for (size_t k = 0; k < samples.size() && found < 0; ++k)
            if (samples[k].x == info.pos.x && samples[k].y == info.pos.y) found = static_cast<int>(k);
        indices.push_back(found);
    }
    return indices;
}

std::wstring Repeat(int n) { return std::wstring(static_cast<size_t>(n), L'a'); }

TEST(TextPathLayout, SamplesTheCurveAtAThousandAndOnePointsAndItsEnd) {
    const std::vector<dwpoint> samples = SamplePath(kDefaultPath);
    ASSERT_EQ(static_cast<size_t>(kPathSamples + 1), samples.size());
    EXPECT_EQ(0.0f, samples.front().x);
    EXPECT_EQ(800.0f, samples.back().x);
    for (const dwpoint& p : samples) EXPECT_EQ(100.0f, p.y);
    for (size_t k = 1; k < samples.size(); ++k) ASSERT_LT(samples[k - 1].x, samples[k].x) << k;
}

// Each character advances its width plus the gap: 30 + 10 = 40 for "a". Left: "b" starts near 40.
// Right: the pair's 80 is taken from 800, giving starts near 720 and 760. Each expected x falls
// just short of the exact value.
TEST(TextPathLayout, TwoCharactersOnTheDefaultPath) {
    const struct {
        TEXT_ALIGMENT alignment;
        std::vector<int> samples;
        std::vector<float> x;
    } cases[] = {
        {TEXT_ALIGMENT_LEFT, {0, 116}, {0.0f, 39.8258f}},
        {TEXT_ALIGMENT_CENTER, {479, 516}, {358.4534f, 398.6611f}},
        {TEXT_ALIGMENT_RIGHT, {847, 909}, {719.5886f, 759.8983f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        const std::vector<CHARACTER_INFO> placed = Layout(L"ab", c.alignment);
        ASSERT_EQ(2u, placed.size());
        EXPECT_EQ(c.samples, SampleIndices(placed, kDefaultPath));
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_NEAR(c.x[i], placed[i].pos.x, 5e-5);
            EXPECT_EQ(100.0f, placed[i].pos.y);
            EXPECT_EQ(0.0f, placed[i].angle);
        }
        EXPECT_EQ(L"a", placed[0].ch);
        EXPECT_EQ(L"b", placed[1].ch);
    }
}

// Per the table, the right alignment keeps 19 characters (11 to 29), one fewer than left and
// centre.
TEST(TextPathLayout, TextLongerThanThePathIsCut) {
    // Thirty characters advance 1200 on a path of 800: twenty fit.
    const struct {
        TEXT_ALIGMENT alignment;
        int first;
        int last;
    } cases[] = {
        {TEXT_ALIGMENT_LEFT, 0, 19},
        {TEXT_ALIGMENT_CENTER, 6, 25},
        {TEXT_ALIGMENT_RIGHT, 11, 29},
    };
    std::wstring text;
    // Codes 'a' to 'a' + 29 all fall back to `other`, so each advances 40.
    for (int i = 0; i < 30; ++i) text += static_cast<wchar_t>(L'a' + i); // no "T" among them
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        const std::vector<CHARACTER_INFO> placed = Layout(text, c.alignment);
        ASSERT_EQ(static_cast<size_t>(c.last - c.first + 1), placed.size());
        for (size_t i = 0; i < placed.size(); ++i) EXPECT_EQ(text.substr(c.first + i, 1), placed[i].ch);
        for (size_t i = 1; i < placed.size(); ++i) EXPECT_LT(placed[i - 1].pos.x, placed[i].pos.x);
    }
}

TEST(TextPathLayout, DegenerateTextsAndPaths) {
    const dwpoint point[4] = {{5, 5}, {5, 5}, {5, 5}, {5, 5}};
    FakeFont wide;
    wide.other = 900.0f; // longer than the default path
    const struct {
        const char* name;
        std::wstring text;
        TEXT_ALIGMENT alignment;
        // A pointer to the array lets one table hold both paths; a null font means `plain`.
        const dwpoint (*path)[4];
        const FakeFont* font;
        std::vector<int> samples;
    } cases[] = {
        {"one centred character starts before the middle",
         L"a",
         TEXT_ALIGMENT_CENTER,
         &kDefaultPath,
         nullptr,
         {516}},
        {"a path of no length centres the first character only",
         L"abc",
         TEXT_ALIGMENT_CENTER,
         &point,
         nullptr,
         {0}},
        {"justified places nothing", L"abc", TEXT_ALIGMENT_JUSTIFIED, &kDefaultPath, nullptr, {}},
        {"no text places nothing", L"", TEXT_ALIGMENT_LEFT, &kDefaultPath, nullptr, {}},
        {"no text places nothing, centred", L"", TEXT_ALIGMENT_CENTER, &kDefaultPath, nullptr, {}},
        {"no text places nothing, right", L"", TEXT_ALIGMENT_RIGHT, &kDefaultPath, nullptr, {}},
        {"an alignment beyond the four is left",
         L"ab",
         static_cast<TEXT_ALIGMENT>(7),
         &kDefaultPath,
         nullptr,
         {0, 116}},
        {"right: not even the last character fits", L"ab", TEXT_ALIGMENT_RIGHT, &kDefaultPath, &wide, {0}},
    };
    const FakeFont plain;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CHARACTER_INFO> placed =
            Layout(c.text, c.alignment, *c.path, c.font ? *c.font : plain);
        EXPECT_EQ(c.samples, SampleIndices(placed, *c.path));
    }
}

TEST(TextPathLayout, ASpaceIsHalfATWhateverItsOwnBoxOtherBlanksAreMeasured) {
    FakeFont font;
    // The space is sized from the "T" measure instead: 40 / 2 = 20. So the lookup log shows "T"
    // once and no space.
    font.edges[L' '] = 300.0f;     // never asked: a space is half a "T"
    font.edges[L'\u00a0'] = 90.0f; // a no-break space is measured like any character
    font.asked.clear();
    // Left: "a" ends at 40, the space at 40 + 20 + 10 = 70; the character after it starts past 70.
    std::vector<CHARACTER_INFO> placed = Layout(L"a b", TEXT_ALIGMENT_LEFT, kDefaultPath, font);
    ASSERT_EQ(3u, placed.size());
    EXPECT_GT(placed[2].pos.x, 69.0f);
    EXPECT_LT(placed[2].pos.x, 70.0f);
    EXPECT_EQ(std::vector<wchar_t>({L'T', L'a', L'b'}), font.asked);

    // This call appends to `asked` as well; the log is not checked again.
    placed = Layout(L"a\u00a0b", TEXT_ALIGMENT_LEFT, kDefaultPath, font);
    ASSERT_EQ(3u, placed.size());
    // A no-break space is measured like any other character, so it adds its 90 from the table.
    EXPECT_GT(placed[2].pos.x, 139.0f); // 40 + 90 + 10
    EXPECT_LT(placed[2].pos.x, 140.0f);
}

TEST(TextPathLayout, AnglesFollowTheCurve) {
    // A quarter turn: down the y axis (canvas y grows downward), then along x.
    const dwpoint corner[4] = {{0, 0}, {0, 300}, {0, 300}, {300, 300}};
    const std::vector<CHARACTER_INFO> placed = Layout(Repeat(12), TEXT_ALIGMENT_LEFT, corner);
    ASSERT_GE(placed.size(), 10u);
    EXPECT_NEAR(1.5708f, placed.front().angle, 1e-3); // pi / 2: straight down
    // A single right-aligned character sits near the path's end, where the heading is along x, so
    // its angle is about 0.
    EXPECT_NEAR(0.0f, Layout(L"a", TEXT_ALIGMENT_RIGHT, corner).front().angle, 0.05);
    // Angles may only fall from one character to the next, within 1e-6, as the curve turns from
    // down to along x.
    for (size_t i = 1; i < placed.size(); ++i) EXPECT_LE(placed[i].angle, placed[i - 1].angle + 1e-6f);
    // The letter spacing widens the gaps.
    const std::vector<CHARACTER_INFO> wide =
        Layout(L"ab", TEXT_ALIGMENT_LEFT, kDefaultPath, FakeFont{}, 3.0f);
    // At spacing 3 the gap is 3 × (space 20) / 2 = 30, so "b" starts near 30 + 30 = 60.
    EXPECT_GT(wide[1].pos.x, 59.0f); // 30 + 3 * 20 / 2
    EXPECT_LT(wide[1].pos.x, 60.0f);
}

} // namespace
