// Text drawn into a render target through the headless GL context, with the fallback font: paragraphs
// and text along a path, filled and outlined, in every alignment; the glyphs land where the layouts put
// them, the bounds handed back enclose exactly the drawn text, and every pixel is valid premultiplied
// colour.
#include "support/gpu_test_support.h"

#include "text/CRenderFont.h"
#include "text/TextPathLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

using gpu_test::Picture;
using gpu_test::ReadBack;
using gpu_test::Rgba;

constexpr int kW = 512, kH = 256;
constexpr VL_RECT kView{0, 0, kW, kH}; // one canvas pixel per target pixel
constexpr uint32_t kRed = 0xff0000ffu, kBlue = 0xffff0000u;

DRAWING_TEXT_FORMAT PathFormat(int align) {
    DRAWING_TEXT_FORMAT f{};
    f.FontColor = kRed;
    f.EdgeColor = kBlue;
    f.TxtMode = 0;
    f.Spacing = 1.0f;
    // A straight path along y = 150 from x = 20 to x = 480: arc length equals x distance.
    f.BPx0 = 20, f.BPy0 = 150, f.BPx1 = 70, f.BPy1 = 150, f.BPx2 = 420, f.BPy2 = 150, f.BPx3 = 480,
    f.BPy3 = 150;
    f.EScale = 1.0f;
    f.EWidth = 2.0f;
    f.Align = align;
    f.LineW = 400;
    f.LineS = 1.0f;
    return f;
}

DRAWING_TEXT_FORMAT ParagraphFormat(int align) {
    DRAWING_TEXT_FORMAT f = PathFormat(align);
    f.TxtMode = 1;
    f.BPx0 = 40, f.BPy0 = 60; // the first baseline starts here
    f.LineW = 400;
    return f;
}

// The ink of a drawing in canvas pixels (y down).
struct Ink {
    Picture picture{kW, kH};
    Rgba at(int x, int cy) const { return picture.at(x, kH - 1 - cy); }
    bool inked(int x, int cy) const { return at(x, cy).a > 64; }
    // The box enclosing the pixels that `test` picks; width -1 when none.
    template <typename Pick> VL_RECT box(Pick test) const {
        int l = INT_MAX, t = INT_MAX, r = -1, b = -1;
        for (int cy = 0; cy < kH; ++cy)
            for (int x = 0; x < kW; ++x)
                if (test(at(x, cy)))
                    l = std::min(l, x), t = std::min(t, cy), r = std::max(r, x), b = std::max(b, cy);
        return r < 0 ? VL_RECT{0, 0, -1, -1} : VL_RECT{l, t, r - l + 1, b - t + 1};
    }
    VL_RECT inkBox() const {
        return box([](Rgba c) { return c.a > 0; });
    }
    int count(Rgba wanted, int tolerance) const {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Rgba c = picture.at(x, y);
                n += std::abs(c.r - wanted.r) <= tolerance && std::abs(c.g - wanted.g) <= tolerance &&
                     std::abs(c.b - wanted.b) <= tolerance && std::abs(c.a - wanted.a) <= tolerance;
            }
        return n;
    }
    // Pixels whose colour exceeds their alpha: not valid premultiplied colour.
    int invalid() const {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Rgba c = picture.at(x, y);
                n += c.r > c.a || c.g > c.a || c.b > c.a;
            }
        return n;
    }
};

class TextRender : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(FallbackFontFile().empty()) << "fontconfig finds no font for \"sans\"";
        ASSERT_TRUE(m_font.Init(FallbackFontFile().c_str(), 32, 0));
    }
    int Draw(const std::string& text, const DRAWING_TEXT_FORMAT& format, Ink& ink, VL_RECT& bound,
             bool guide = false) {
        CDisplayTexture target(kW, kH);
        const int result = target.UpdateTextToFBO(text, &format, kView, &m_font, bound, false, guide);
        ink.picture = ReadBack(target);
        return result;
    }
    // The characters the path layout places for `text` with the font.
    std::vector<CHARACTER_INFO> Placed(const std::string& text, const DRAWING_TEXT_FORMAT& f) {
        const dwpoint cp[4] = {{f.BPx0, f.BPy0}, {f.BPx1, f.BPy1}, {f.BPx2, f.BPy2}, {f.BPx3, f.BPy3}};
        std::vector<CHARACTER_INFO> placed;
        CTextureFont& fill = *m_font.m_pFillFont;
        GetPathPoints(cp, UTF8toWchar(text.c_str()), placed, static_cast<TEXT_ALIGMENT>(f.Align), f.Spacing,
                      [&fill](const wchar_t* one) { return fill.BBox(one).Upper().Xf(); });
        return placed;
    }
    CRenderFont m_font;
};

// Each placed character's box (from the font's bounding box at its position) holds ink, and no ink lies
// outside every box grown by a margin: a coarse mask compare.
void ExpectInkWhereCharactersArePlaced(const Ink& ink, const std::vector<CHARACTER_INFO>& placed,
                                       CTextureFont& font) {
    std::vector<VL_RECT> boxes;
    for (const CHARACTER_INFO& info : placed) {
        const FTBBox b = font.BBox(info.ch.c_str());
        boxes.push_back({static_cast<int>(info.pos.x + b.Lower().Xf()),
                         static_cast<int>(info.pos.y - b.Upper().Yf()),
                         static_cast<int>(b.Upper().Xf() - b.Lower().Xf()) + 1,
                         static_cast<int>(b.Upper().Yf() - b.Lower().Yf()) + 1});
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        const VL_RECT& r = boxes[i];
        if (placed[i].ch == L" ") continue; // a space has no ink
        int inked = 0;
        for (int cy = std::max(r.y, 0); cy < std::min(r.y + r.height, kH); ++cy)
            for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, kW); ++x) inked += ink.inked(x, cy);
        EXPECT_GT(inked, r.width * r.height / 10) << "character " << i << " at " << placed[i].pos.x;
    }
    constexpr int kMargin = 3;
    int stray = 0;
    for (int cy = 0; cy < kH; ++cy)
        for (int x = 0; x < kW; ++x) {
            if (!ink.inked(x, cy)) continue;
            bool inside = false;
            for (const VL_RECT& r : boxes)
                inside = inside || (x >= r.x - kMargin && x < r.x + r.width + kMargin &&
                                    cy >= r.y - kMargin && cy < r.y + r.height + kMargin);
            stray += !inside;
        }
    EXPECT_EQ(0, stray);
}

// The bound handed back encloses the ink, one pixel of slack for the cut toward zero and the coverage
// that a glyph's outermost antialiased pixels lack.
void ExpectBoundEnclosesInk(const VL_RECT& bound, const VL_RECT& ink) {
    EXPECT_LE(bound.x, ink.x);
    EXPECT_LE(bound.y, ink.y);
    EXPECT_GE(bound.x + bound.width + 1, ink.x + ink.width);
    EXPECT_GE(bound.y + bound.height + 1, ink.y + ink.height);
    EXPECT_GE(bound.x, ink.x - 2);
    EXPECT_GE(bound.y, ink.y - 2);
    EXPECT_LE(bound.x + bound.width, ink.x + ink.width + 2);
    EXPECT_LE(bound.y + bound.height, ink.y + ink.height + 2);
}

TEST_F(TextRender, PathTextLandsWhereTheLayoutPutsIt) {
    const std::string text = "Along the path";
    const struct {
        int align;
        int inkLeft, inkRight; // where the ink must start or end (-1: not checked), canvas x
    } cases[] = {
        {TEXT_ALIGMENT_LEFT, 20, -1}, {TEXT_ALIGMENT_CENTER, -1, -1}, {TEXT_ALIGMENT_RIGHT, -1, 480}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        const DRAWING_TEXT_FORMAT format = PathFormat(c.align);
        Ink ink;
        VL_RECT bound{7, 7, 7, 7};
        ASSERT_EQ(0, Draw(text, format, ink, bound));
        const std::vector<CHARACTER_INFO> placed = Placed(text, format);
        ASSERT_EQ(text.size(), placed.size());
        ExpectInkWhereCharactersArePlaced(ink, placed, *m_font.m_pFillFont);
        const VL_RECT box = ink.inkBox();
        ExpectBoundEnclosesInk(bound, box);
        if (c.inkLeft >= 0) {
            EXPECT_NEAR(c.inkLeft, box.x, 4);
        }
        if (c.inkRight >= 0) {
            EXPECT_NEAR(c.inkRight, box.x + box.width, 6);
        }
        if (c.align == TEXT_ALIGMENT_CENTER) {
            EXPECT_NEAR(250, box.x + box.width / 2, 8);
        }
        // The baseline lies on the path: ink above y = 150, the descenders' little below it.
        EXPECT_LE(box.y + box.height, 150 + 10);
        EXPECT_EQ(0, ink.invalid());
    }
}

TEST_F(TextRender, ParagraphsWrapAndAlignOnTheirLines) {
    const std::string text = "Wrapped words of a paragraph run over several lines of the layer";
    const struct {
        int align;
    } cases[] = {
        {TEXT_ALIGMENT_LEFT}, {TEXT_ALIGMENT_CENTER}, {TEXT_ALIGMENT_RIGHT}, {TEXT_ALIGMENT_JUSTIFIED}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        const DRAWING_TEXT_FORMAT format = ParagraphFormat(c.align);
        Ink ink;
        VL_RECT bound{};
        ASSERT_EQ(0, Draw(text, format, ink, bound));
        EXPECT_EQ(0, ink.invalid());
        const VL_RECT box = ink.inkBox();
        ExpectBoundEnclosesInk(bound, box);
        // Several lines below the first baseline, each within the line length.
        EXPECT_LE(box.y, 60 - 15);
        EXPECT_GT(box.y + box.height, 60 + 2 * 32);
        EXPECT_GE(box.x, 40 - 2);
        EXPECT_LE(box.x + box.width, 40 + 400 + 3);
        // The first line's ink: its ends tell the alignment.
        int l = INT_MAX, r = -1;
        for (int cy = 60 - 20; cy <= 60; ++cy)
            for (int x = 0; x < kW; ++x)
                if (ink.inked(x, cy)) l = std::min(l, x), r = std::max(r, x);
        ASSERT_GE(r, 0);
        switch (c.align) {
        case TEXT_ALIGMENT_LEFT:
            EXPECT_NEAR(40, l, 4);
            EXPECT_LT(r, 40 + 400 - 10);
            break;
        case TEXT_ALIGMENT_CENTER:
            EXPECT_NEAR(40 + 200, (l + r) / 2, 4);
            break;
        case TEXT_ALIGMENT_RIGHT:
            EXPECT_NEAR(440, r, 4);
            EXPECT_GT(l, 40 + 10);
            break;
        default: // justified: the first line spans the whole length
            EXPECT_NEAR(40, l, 4);
            EXPECT_NEAR(440, r, 4);
            break;
        }
    }
}

TEST_F(TextRender, EdgesBehindAndOverTheGlyphs) {
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    const struct {
        const char* name;
        int mode, edge, filled;
        float outset;
        bool blueExpected;
    } cases[] = {
        {"filled edge: an outset copy behind", 0, 1, 1, 64 * 3.0f, true},
        {"outline over the fill", 0, 1, 0, 64 * 1.0f, true},
        {"no edge", 0, 0, 1, 64 * 3.0f, false},
        {"paragraphs have no edge", 1, 1, 1, 64 * 3.0f, false},
        {"paragraphs have no outline", 1, 1, 0, 64 * 1.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DRAWING_TEXT_FORMAT format = c.mode == 1 ? ParagraphFormat(0) : PathFormat(0);
        format.bEdge = c.edge;
        format.bEFilled = c.filled;
        format.EScale = c.outset;
        Ink ink;
        VL_RECT bound{};
        ASSERT_EQ(0, Draw("HOLE", format, ink, bound));
        EXPECT_EQ(0, ink.invalid());
        EXPECT_GT(ink.count(red, 8), 100);
        const int blues = ink.count(blue, 8);
        if (!c.blueExpected) {
            EXPECT_EQ(0, blues);
            continue;
        }
        EXPECT_GT(blues, 50);
        // Blue lies next to the glyphs only: within the outset and the line width of red ink.
        const VL_RECT redBox = ink.box([&](Rgba p) { return p.r > 200 && p.b < 40; });
        const VL_RECT blueBox = ink.box([&](Rgba p) { return p.b > 200 && p.r < 40; });
        EXPECT_GE(blueBox.x, redBox.x - 6);
        EXPECT_LE(blueBox.x + blueBox.width, redBox.x + redBox.width + 6);
        // Only the fill counts for the bounds.
        ExpectBoundEnclosesInk(bound, redBox);
    }
}

TEST_F(TextRender, TranslucentColoursStayValidPremultiplied) {
    for (int mode : {0, 1}) {
        for (int filled : {0, 1}) {
            DRAWING_TEXT_FORMAT format = mode ? ParagraphFormat(0) : PathFormat(1);
            format.FontColor = 0x80ffffffu; // half-transparent white
            format.EdgeColor = 0x4000ff00u; // quarter-transparent green
            format.bEdge = 1;
            format.bEFilled = filled;
            format.EScale = 64 * 2.0f;
            format.TextStyleIndex = filled ? 11 : 0;
            Ink ink;
            VL_RECT bound{};
            ASSERT_EQ(0, Draw("Translucent text", format, ink, bound, true));
            EXPECT_EQ(0, ink.invalid()) << mode << filled;
            const VL_RECT box = ink.box([](Rgba c) { return c.a >= 100; });
            EXPECT_GT(box.width, 100) << mode << filled;
        }
    }
}

TEST_F(TextRender, NothingToPlaceDrawsOnlyTheGuide) {
    const Rgba orange{255, 128, 0, 255};
    const struct {
        const char* name;
        std::string text;
        int align;
    } cases[] = {
        {"justified on a path", "Justified", TEXT_ALIGMENT_JUSTIFIED},
        {"text that is not UTF-8", "\xff\xfe broken", TEXT_ALIGMENT_LEFT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ink ink;
        VL_RECT bound{7, 7, 7, 7};
        ASSERT_EQ(0, Draw(c.text, PathFormat(c.align), ink, bound, true));
        EXPECT_EQ(0, ink.count({255, 0, 0, 255}, 40));
        EXPECT_GT(ink.count(orange, 2), 300); // the guide: 460 pixels long, 2 wide
        const VL_RECT guide = ink.inkBox();
        EXPECT_NEAR(20, guide.x, 2);
        EXPECT_NEAR(480, guide.x + guide.width, 2);
        EXPECT_NEAR(150, guide.y + guide.height / 2, 2);
        EXPECT_EQ(0, ink.invalid());
        // The empty bounds at the target's origin, mapped back to the canvas.
        EXPECT_EQ(0, bound.x);
        EXPECT_EQ(kH, bound.y);
        EXPECT_EQ(0, bound.width);
        EXPECT_EQ(0, bound.height);
    }
}

TEST_F(TextRender, EmptyTextDrawsNothingAndLeavesTheBound) {
    for (int mode : {0, 1}) {
        Ink ink;
        VL_RECT bound{1, 2, 3, 4};
        EXPECT_EQ(-1, Draw("", mode ? ParagraphFormat(0) : PathFormat(0), ink, bound, true));
        EXPECT_EQ(1, bound.x);
        EXPECT_EQ(4, bound.height);
        EXPECT_EQ(-1, ink.inkBox().width);
    }
}

TEST_F(TextRender, TheViewMapsCanvasPixelsIntoTheTarget) {
    // A view twice the target's size, moved: the text comes out at half size, where the view puts it.
    const DRAWING_TEXT_FORMAT format = PathFormat(0);
    const VL_RECT view{-100, 50, 2 * kW, 2 * kH};
    CDisplayTexture target(kW, kH);
    VL_RECT bound{};
    ASSERT_EQ(0, target.UpdateTextToFBO("Scaled", &format, view, &m_font, bound, false, false));
    Ink ink;
    ink.picture = ReadBack(target);
    const VL_RECT box = ink.inkBox(); // target pixels, y down
    ASSERT_GT(box.width, 0);
    EXPECT_NEAR((20 + 100) / 2, box.x, 2);
    EXPECT_NEAR((150 - 50) / 2, box.y + box.height, 3);
    // The bound is in canvas pixels again.
    EXPECT_NEAR(20, bound.x, 3);
    EXPECT_NEAR(2 * box.width, bound.width, 4);
}

TEST_F(TextRender, AnOutsetChangeRemakesTheEdgeGlyphsAndOnlyThen) {
    DRAWING_TEXT_FORMAT format = PathFormat(0);
    format.bEdge = 1;
    format.EScale = 64.0f;
    Ink ink;
    VL_RECT bound{};
    // The first drawing measures "T" and then drops the caches for the new outset: the second makes it
    // again. From then on the caches hold every glyph the drawing needs.
    ASSERT_EQ(0, Draw("Edge", format, ink, bound));
    ASSERT_EQ(0, Draw("Edge", format, ink, bound));
    const long made = CGlyphFont::GlyphsMade();
    format.EScale = 64.0f + 0.00005f; // no change
    ASSERT_EQ(0, Draw("Edge", format, ink, bound));
    EXPECT_EQ(made, CGlyphFont::GlyphsMade());
    EXPECT_EQ(64.0f, m_font.m_fOutset);
    format.EScale = 128.0f;
    ASSERT_EQ(0, Draw("Edge", format, ink, bound));
    EXPECT_EQ(made + 2 * 4, CGlyphFont::GlyphsMade()); // "Edge" again in the fill and outline fonts
    EXPECT_EQ(128.0f, m_font.m_fOutset);
    // The fill glyphs made again after the cache drop still draw.
    EXPECT_GT(ink.count({255, 0, 0, 255}, 8), 100);
}

TEST_F(TextRender, FontsThatCannotBeMade) {
    CRenderFont font;
    EXPECT_FALSE(font.Init("/no/such/font.ttf", 32, 0));
    EXPECT_FALSE(font.HasFonts());
    EXPECT_EQ("", font.m_sFontPath);
    EXPECT_FALSE(font.Init(FallbackFontFile().c_str(), 0, 0));
    EXPECT_TRUE(font.Init(FallbackFontFile().c_str(), 20, 0));
    EXPECT_EQ(FallbackFontFile(), font.m_sFontPath);
    EXPECT_EQ(20u, font.m_pFillFont->FaceSize());
    // A layer without fonts draws no characters, and says so with empty bounds.
    CRenderFont empty;
    CDisplayTexture target(kW, kH);
    const DRAWING_TEXT_FORMAT format = PathFormat(0);
    VL_RECT bound{7, 7, 7, 7};
    EXPECT_EQ(0, target.UpdateTextToFBO("No fonts", &format, kView, &empty, bound, false, false));
    EXPECT_EQ(0, bound.width);
    Ink ink;
    ink.picture = ReadBack(target);
    EXPECT_EQ(-1, ink.inkBox().width);
}

} // namespace
