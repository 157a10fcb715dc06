// Text drawing on the software renderer: 1,000 characters of paragraph text into a 2048 x 2048 target,
// beside the same number of textured quads drawn plainly (one texture bind and one draw each): the GL cost
// alone, which the text drawing must stay within three times of.
#include "gl_bench_support.h"
#include "gpu/CDWContextInfo.h"
#include "gpu/CDisplayTexture.h"
#include "gpu/CTexture2D.h"
#include "platform/scene/CCDrawingPrimitives.h"
#include "platform/scene/CCRenderTexture.h"
#include "platform/scene/CCShaderCache.h"
#include "text/CRenderFont.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTarget = 2048;
constexpr int kCharacters = 1000;
constexpr int kFontSize = 24;

std::string ThousandCharacters() {
    const std::string sentence =
        "The quick brown fox jumps over the lazy dog; pack my box with five dozen jugs. ";
    std::string text;
    while (text.size() < kCharacters) text += sentence;
    text.resize(kCharacters);
    return text;
}

DRAWING_TEXT_FORMAT Paragraph() {
    DRAWING_TEXT_FORMAT f{};
    f.FontColor = 0xff202020u;
    f.TxtMode = 1;
    f.Spacing = 1;
    f.BPx0 = 16, f.BPy0 = 40;
    f.EScale = 1;
    f.EWidth = 2;
    f.LineW = kTarget - 32;
    f.LineS = 1;
    return f;
}

void BM_ParagraphText(benchmark::State& state) {
    if (!bench::EnsureGLContext(state)) return;
    CRenderFont font;
    if (!font.Init(FallbackFontFile().c_str(), kFontSize, 0)) {
        state.SkipWithError("no font for \"sans\"");
        return;
    }
    CDisplayTexture target(kTarget, kTarget);
    const std::string text = ThousandCharacters();
    const DRAWING_TEXT_FORMAT format = Paragraph();
    VL_RECT bound{};
    target.UpdateTextToFBO(text, &format, {0, 0, kTarget, kTarget}, &font, bound, false,
                           false); // glyphs made
    for (auto _ : state) {
        target.UpdateTextToFBO(text, &format, {0, 0, kTarget, kTarget}, &font, bound, false, false);
        glFinish();
    }
    state.counters["characters/s"] =
        benchmark::Counter(double(kCharacters), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParagraphText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainTexturedQuads(benchmark::State& state) {
    if (!bench::EnsureGLContext(state)) return;
    // A plain render target of the paragraph's size, cleared as the paragraph's target is before its timing.
    // Not a CDisplayTexture: that one makes its storage only when drawn into through its own calls.
    const std::unique_ptr<cocos2d::CCRenderTexture> target =
        cocos2d::CCRenderTexture::create(kTarget, kTarget);
    if (!target) {
        state.SkipWithError("no 2048 x 2048 render target");
        return;
    }
    target->clear(0, 0, 0, 0);
    // A glyph-sized texture, drawn at the places a paragraph's glyphs take.
    constexpr int kGlyphW = 14, kGlyphH = 18, kAdvance = 14, kLine = 28;
    std::vector<unsigned char> pixels(kGlyphW * kGlyphH * 4, 200);
    CTexture2D glyph(pixels.data(), kGlyphW, kGlyphH);
    cocos2d::CCGLProgram* program =
        cocos2d::CCShaderCache::sharedShaderCache()->programForKey(cocos2d::kCCShader_PositionTexture);
    const GLuint texture = glyph.GetName();
    const GLfloat texCoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    for (auto _ : state) {
        target->begin();
        ScopedBlendState blend;
        blend.Premultiplied();
        for (int i = 0; i < kCharacters; ++i) {
            const float x = float(16 + (i % 140) * kAdvance), y = float(kTarget - 40 - (i / 140) * kLine);
            const GLfloat positions[8] = {x, y, x + kGlyphW, y, x, y + kGlyphH, x + kGlyphW, y + kGlyphH};
            program->use();
            program->setUniformsForBuiltins();
            cocos2d::ccGLEnableVertexAttribs(true);
            cocos2d::ccDrawTexturedQuad(texture, positions, texCoords);
        }
        target->end();
        glFinish();
    }
    state.counters["quads/s"] =
        benchmark::Counter(double(kCharacters), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainTexturedQuads)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
