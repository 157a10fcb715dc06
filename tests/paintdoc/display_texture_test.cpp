// Textures and render targets through real GL: sizes, clearing, read-back order, cells landing upright
// where they are drawn, "over" and "replace", the blend state put back, screen draws, the per-canvas
// registry and pixel buffers with textures.
#include "support/gpu_test_support.h"

#include "gpu/CDWContextInfo.h"
#include "gpu/CImageFilter.h"
#include "gpu/CTexture2D.h"
#include "gpu/CVLImage.h"
#include "platform/gl/context_host.h"
#include "platform/scene/CCGLProgram.h"
#include "platform/scene/CCRenderTexture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

#include <opencv2/core.hpp>

#include "support/death_test_support.h"
#include "support/image_codecs.h"
#include "support/photo_fixture.h"
#include "support/temp_dir.h"

namespace {

using gpu_test::Picture;
using gpu_test::ReadBack;
using gpu_test::ReadScreen;
using gpu_test::Rgba;

TEST(DisplayTexture, ReportsPowerOfTwoAndValidSizes) {
    const struct {
        int w, h, pw, ph;
    } cases[] = {{1024, 768, 1024, 1024}, {1, 1, 2, 2}, {2, 3, 2, 4}, {1025, 5, 2048, 8}};
    for (const auto& c : cases) {
        CDisplayTexture target(c.w, c.h);
        EXPECT_TRUE(target.IsValid());
        EXPECT_EQ(target.GetWidth(), c.pw) << c.w;
        EXPECT_EQ(target.GetHeight(), c.ph) << c.h;
        EXPECT_EQ(target.GetValidWidth(), c.w);
        EXPECT_EQ(target.GetValidHeight(), c.h);
        // Allocated at exactly the requested size (when first drawn into, or prepared).
        ASSERT_TRUE(target.Prepare());
        EXPECT_EQ(target.m_pRenderTexture->getTexture()->getPixelsWide(), static_cast<unsigned>(c.w));
    }
}

TEST(DisplayTexture, StartsTransparentAndClearsToBytes) {
    CDisplayTexture target(5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(ReadBack(target).at(x, y), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(target.ClearFBO(255, 0, 0, 128), 0);
    EXPECT_EQ(ReadBack(target).at(4, 2), (Rgba{255, 0, 0, 128}));
}

TEST(DisplayTexture, ImpossibleSizeGivesAnInertTarget) {
    CDisplayTexture target(1 << 20, 4);
    EXPECT_FALSE(target.IsValid());
    EXPECT_EQ(target.ClearFBO(1, 2, 3, 4), -1);
    std::vector<unsigned char> buffer(4 * 4 * 4, 0xAB);
    VL_RECT rect{0, 0, 4, 4};
    EXPECT_EQ(target.GetPixelData(buffer.data(), &rect), -1);
    EXPECT_EQ(buffer[0], 0);
    CTexture2D texture(4, 4);
    EXPECT_EQ(target.UpdateTextureToFBOInRect(&texture, 0, 0, 4, 4, 1, 1, true), -1);
    target.DrawInRect(VL_RECT{0, 0, 4, 4}); // nothing, no crash
    CTexture2D tooLarge(1 << 20, 4);
    EXPECT_EQ(tooLarge.GetName(), 0u);
    EXPECT_EQ(tooLarge.UpdateData(buffer.data(), 4, 4), -1);
}

// A texture of w x h pixels of one colour.
std::unique_ptr<CTexture2D> Solid(int w, int h, Rgba c) {
    Picture p(w, h);
    p.fill(c);
    return std::make_unique<CTexture2D>(p.bytes.data(), w, h);
}

TEST(DisplayTexture, ReadsBackBottomRowFirst) {
    CDisplayTexture target(8, 6);
    auto stripe = Solid(8, 1, Rgba{0, 255, 0, 255});
    target.UpdateTextureToFBOInRect(stripe.get(), 0, 0, 8, 1, 1, 1, true); // the top row (y from the top)
    const Picture all = ReadBack(target);
    EXPECT_EQ(all.at(3, 5), (Rgba{0, 255, 0, 255})); // last row of the buffer
    EXPECT_EQ(all.at(3, 0), (Rgba{0, 0, 0, 0}));
    // A rectangle in target pixels, origin at the bottom.
    std::vector<unsigned char> two(2 * 2 * 4);
    VL_RECT rect{6, 4, 2, 2};
    EXPECT_EQ(target.GetPixelData(two.data(), &rect), 0);
    EXPECT_EQ(two[1], 0);           // row 4: empty
    EXPECT_EQ(two[2 * 4 + 1], 255); // row 5: the stripe
}

TEST(DisplayTexture, CellUploadedWithRowsReversedLandsUpright) {
    // A cell as the engine stores it: row 0 on top. Top-left quarter red, the rest encodes x and y.
    Picture cell(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            cell.set(x, y, x < 32 && y < 32 ? Rgba{255, 0, 0, 255} : Rgba{x * 4, y * 4, 128, 255});
    Picture reversed(64, 64); // the upload order: cell row 63 first
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) reversed.set(x, 63 - y, cell.at(x, y));
    CTexture2D texture(64, 64);
    ASSERT_EQ(texture.UpdateData(reversed.bytes.data(), 64, 64), 0);

    CDisplayTexture target(128, 96);
    target.UpdateTextureToFBOInRect(&texture, 64, 16, 64, 64, 1, 1, false); // (64, 16) from the top-left
    const Picture got = ReadBack(target);
    int wrong = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int row = 96 - 1 - (16 + y); // read-back rows count from the bottom
            wrong += got.at(64 + x, row) != cell.at(x, y);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(got.at(63, 96 - 1 - 16), (Rgba{0, 0, 0, 0})); // left of it: untouched
    EXPECT_EQ(got.at(64, 96 - 1 - 15), (Rgba{0, 0, 0, 0})); // above it
}

// Targets are made without clearing; whatever uses one first sees it transparent black: a draw into it, a
// draw from it into another target, a draw on the screen.
TEST(DisplayTexture, ANewTargetIsTransparentToItsFirstUse) {
    Picture src(2, 1);
    src.set(1, 0, Rgba{128, 0, 0, 128});
    CTexture2D texture(src.bytes.data(), 2, 1);
    texture.SetImageFilter(nullptr, 1.0f);
    CDisplayTexture drawnInto(2, 1);
    drawnInto.UpdateTextureToFBOInRect(&texture, 0, 0, 2, 1, 1, 1, true);
    EXPECT_EQ(ReadBack(drawnInto).at(0, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_NEAR(ReadBack(drawnInto).at(1, 0).r, 128, 1);
    EXPECT_EQ(ReadBack(drawnInto).at(1, 0).a, 128);

    CDisplayTexture source(2, 1), destination(2, 1);
    destination.ClearFBO(0, 0, 255, 255);
    destination.UpdateTextureToFBOInRect(&source, 0, 0, 2, 1, 1, 1, true, nullptr);
    EXPECT_EQ(ReadBack(destination).at(1, 0), (Rgba{0, 0, 255, 255})) << "a new source adds nothing";
}

// Storage is made by the first draw into a target, not before: a transparent target is skipped wherever it
// would only be drawn from, and a target cleared to transparent after drawing shows nothing of what it held.
TEST(DisplayTexture, StorageIsMadeByTheFirstDrawIntoATarget) {
    CDisplayTexture target(8, 4), other(8, 4);
    const unsigned long long fresh = target.GetRevision();
    EXPECT_NE(fresh, 0u);
    EXPECT_NE(fresh, other.GetRevision());
    EXPECT_EQ(target.ClearFBO(0, 0, 0, 0), 0);
    EXPECT_EQ(target.GetRevision(), fresh) << "clearing a transparent target changes nothing";
    target.DrawInRect(VL_RECT{0, 0, 8, 4});
    target.Draw(0, 0, 8, 4, 0, 1, 0, 1, nullptr);
    EXPECT_EQ(other.UpdateTextureToFBOInRect(&target, 0, 0, 8, 4, 1, 1, true, nullptr), 0);
    EXPECT_EQ(ReadBack(target).at(7, 3), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(target.m_pRenderTexture, nullptr);
    EXPECT_EQ(other.m_pRenderTexture, nullptr);

    auto red = Solid(8, 4, Rgba{255, 0, 0, 255});
    ASSERT_EQ(target.UpdateTextureToFBOInRect(red.get(), 0, 0, 8, 4, 1, 1, false), 0);
    ASSERT_NE(target.m_pRenderTexture, nullptr);
    const unsigned long long drawn = target.GetRevision();
    EXPECT_NE(drawn, fresh);
    EXPECT_EQ(ReadBack(target).at(0, 0), (Rgba{255, 0, 0, 255}));

    // Cleared to transparent, then partly drawn again: the red left in the storage must not show.
    EXPECT_EQ(target.ClearFBO(0, 0, 0, 0), 0);
    EXPECT_NE(target.GetRevision(), drawn);
    EXPECT_EQ(ReadBack(target).at(0, 0), (Rgba{0, 0, 0, 0}));
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    target.DrawInRect(VL_RECT{0, 0, 8, 4});
    EXPECT_EQ(ReadScreen().at(1, 63 - 1), (Rgba{0, 0, 0, 0}))
        << "a cleared target draws nothing on the screen";
    auto blue = Solid(4, 4, Rgba{0, 0, 255, 255});
    ASSERT_EQ(target.UpdateTextureToFBOInRect(blue.get(), 4, 0, 4, 4, 1, 1, true), 0);
    const Picture after = ReadBack(target);
    EXPECT_EQ(after.at(0, 0), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(after.at(7, 0), (Rgba{0, 0, 255, 255}));
    other.ClearFBO(0, 255, 0, 255);
    ASSERT_EQ(other.UpdateTextureToFBOInRect(&target, 0, 0, 8, 4, 1, 1, true, nullptr), 0);
    EXPECT_EQ(ReadBack(other).at(0, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(ReadBack(other).at(7, 0), (Rgba{0, 0, 255, 255}));
}

// A target cleared to a colour holds no storage either: it reads back that colour, shows on the screen as
// a drawn one would, and composes as one, made then.
TEST(DisplayTexture, ATargetOfOneColourNeedsNoStorageUntilDrawnFrom) {
    const Rgba colour{200, 100, 50, 200};
    CDisplayTexture plain(16, 16), drawn(16, 16);
    ASSERT_EQ(plain.ClearFBO(colour.r, colour.g, colour.b, colour.a), 0);
    auto solid = Solid(16, 16, colour);
    ASSERT_EQ(drawn.UpdateTextureToFBOInRect(solid.get(), 0, 0, 16, 16, 1, 1, false), 0);
    EXPECT_EQ(ReadBack(plain).at(15, 15), colour);
    EXPECT_EQ(plain.m_pRenderTexture, nullptr);

    DWAffineTransform moved{1, 0, 0, 1, 10, 3};
    const std::function<void(CDisplayTexture&)> draws[] = {
        [](CDisplayTexture& t) {
            t.DrawInRect(VL_RECT{8, 4, 16, 16});
        },
        [&](CDisplayTexture& t) { t.Draw(8, 4, 16, 16, 0, 1, 0, 0.5f, &moved); },
    };
    for (const auto& draw : draws) {
        std::vector<Picture> screens;
        for (CDisplayTexture* target : {&plain, &drawn}) {
            glClearColor(0, 0, 1, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            draw(*target);
            screens.push_back(ReadScreen());
        }
        int differ = 0;
        for (size_t i = 0; i < screens[0].bytes.size(); ++i)
            differ += screens[0].bytes[i] != screens[1].bytes[i];
        EXPECT_EQ(differ, 0);
        EXPECT_NE(screens[0].at(20, 63 - 10), (Rgba{0, 0, 255, 255})) << "the quad was drawn";
    }
    EXPECT_EQ(plain.m_pRenderTexture, nullptr);

    CDisplayTexture destination(16, 16);
    ASSERT_EQ(destination.UpdateTextureToFBOInRect(&plain, 0, 0, 16, 16, 1, 1, true, nullptr), 0);
    EXPECT_EQ(ReadBack(destination).at(3, 3), colour);
    EXPECT_NE(plain.m_pRenderTexture, nullptr);
    EXPECT_EQ(ReadBack(plain).at(3, 3), colour);
}

// A transparent target is skipped when composed, whatever its filter: that holds only while no filter makes
// colour out of transparent pixels. Each filter, at its defaults and with every parameter at its maximum,
// draws a transparent (but drawn) target over a colour and must leave the colour as it was.
TEST(DisplayTexture, NoFilterMakesColourOutOfTransparentPixels) {
    auto clear = Solid(4, 4, Rgba{0, 0, 0, 0});
    for (int algorithm = 0; algorithm < VLD_GetAlgorithmSupportedCount(); ++algorithm) {
        char name[256] = {};
        ASSERT_EQ(VLD_GetAlgorithmName(algorithm, name), 0);
        CImageFilter filter(0, std::string(name));
        ASSERT_TRUE(filter.IsValid()) << name;
        for (const bool atMaximum : {false, true}) {
            if (atMaximum)
                for (int p = 0; p < VLD_GetAlgorithmParamCount(algorithm); ++p)
                    filter.SetValue(p + 1, VLD_GetAlgorithmParamInfo(algorithm, p).varMax);
            CDisplayTexture source(4, 4), destination(4, 4);
            ASSERT_EQ(source.UpdateTextureToFBOInRect(clear.get(), 0, 0, 4, 4, 1, 1, false), 0);
            destination.ClearFBO(40, 80, 120, 160);
            source.SetImageFilter(&filter, 1.0f);
            ASSERT_EQ(destination.UpdateTextureToFBOInRect(&source, 0, 0, 4, 4, 1, 1, true, nullptr), 0);
            EXPECT_EQ(ReadBack(destination).at(2, 2), (Rgba{40, 80, 120, 160})) << name << " " << atMaximum;
        }
    }
}

TEST(DisplayTexture, ReplaceAndOverWithPremultipliedColours) {
    Picture src(2, 1);
    src.set(0, 0, Rgba{0, 0, 0, 0});     // transparent
    src.set(1, 0, Rgba{128, 0, 0, 128}); // half-transparent red, premultiplied
    CTexture2D texture(src.bytes.data(), 2, 1);
    const struct {
        bool blend;
        Rgba transparent, half;
    } cases[] = {
        {false, {0, 0, 0, 0}, {128, 0, 0, 128}},      // replace: exactly the source
        {true, {0, 0, 255, 255}, {128, 0, 127, 255}}, // over blue: src + dst * (1 - src alpha)
    };
    for (const auto& c : cases) {
        CDisplayTexture target(2, 1);
        target.ClearFBO(0, 0, 255, 255);
        texture.SetImageFilter(nullptr, 1.0f);
        target.UpdateTextureToFBOInRect(&texture, 0, 0, 2, 1, 1, 1, c.blend);
        const Picture got = ReadBack(target);
        EXPECT_EQ(got.at(0, 0), c.transparent) << c.blend;
        const Rgba half = got.at(1, 0);
        EXPECT_NEAR(half.r, c.half.r, 1) << c.blend;
        EXPECT_NEAR(half.b, c.half.b, 1) << c.blend;
        EXPECT_EQ(half.a, c.half.a) << c.blend;
    }
}

struct BlendState {
    GLboolean enabled;
    GLint src, dst, srcAlpha, dstAlpha;
    bool operator==(const BlendState&) const = default;
};

BlendState CurrentBlend() {
    BlendState s{};
    s.enabled = glIsEnabled(GL_BLEND);
    glGetIntegerv(GL_BLEND_SRC_RGB, &s.src);
    glGetIntegerv(GL_BLEND_DST_RGB, &s.dst);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &s.srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &s.dstAlpha);
    return s;
}

TEST(DisplayTexture, EveryDrawPutsBackTheBlendStateItFound) {
    const BlendState states[] = {
        {GL_FALSE, GL_ONE, GL_ZERO, GL_ONE, GL_ZERO},
        {GL_TRUE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {GL_TRUE, GL_DST_COLOR, GL_ZERO, GL_ONE, GL_ONE},
        {GL_FALSE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE},
    };
    CDisplayTexture target(8, 8), source(8, 8);
    auto texture = Solid(8, 8, Rgba{10, 20, 30, 40});
    DWAffineTransform shift{1, 0, 0, 1, 2, 0};
    const std::pair<const char*, std::function<void()>> draws[] = {
        {"texture over", [&] { target.UpdateTextureToFBOInRect(texture.get(), 0, 0, 8, 8, 1, 1, true); }},
        {"texture replace", [&] { target.UpdateTextureToFBOInRect(texture.get(), 0, 0, 8, 8, 1, 1, false); }},
        {"target into target",
         [&] { target.UpdateTextureToFBOInRect(&source, 0, 0, 8, 8, 1, 1, false, &shift); }},
        {"target on screen",
         [&] {
             target.DrawInRect(VL_RECT{0, 0, 8, 8});
         }},
        {"target Draw", [&] { target.Draw(0, 0, 8, 8, 0, 1, 0, 1, &shift); }},
        {"texture Draw", [&] { texture->Draw(0, 0, 8, 8, 0, 1, 0, 1); }},
    };
    for (const BlendState& state : states) {
        for (const auto& [name, draw] : draws) {
            if (state.enabled)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            glBlendFuncSeparate(static_cast<GLenum>(state.src), static_cast<GLenum>(state.dst),
                                static_cast<GLenum>(state.srcAlpha), static_cast<GLenum>(state.dstAlpha));
            draw();
            EXPECT_EQ(CurrentBlend(), state) << name;
        }
    }
    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    EXPECT_EQ(static_cast<unsigned>(fbo), platform::gl::GetContextHost()->DefaultFramebuffer());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(DisplayTexture, ScreenDrawsAreUprightAndTakeYFromTheTop) {
    // A 16 x 16 target: top half red, bottom half green.
    CDisplayTexture target(16, 16);
    auto red = Solid(16, 8, Rgba{255, 0, 0, 255});
    auto green = Solid(16, 8, Rgba{0, 255, 0, 255});
    target.UpdateTextureToFBOInRect(red.get(), 0, 0, 16, 8, 1, 1, false);
    target.UpdateTextureToFBOInRect(green.get(), 0, 8, 16, 8, 1, 1, false);

    const struct {
        const char* name;
        std::function<void()> draw;
        int left, top; // where the target's top-left lands, y from the top of the screen
    } cases[] = {
        {"DrawInRect",
         [&] {
             target.DrawInRect(VL_RECT{8, 4, 16, 16});
         },
         8, 4},
        {"Draw", [&] { target.Draw(8, 4, 16, 16, 0, 1, 0, 1, nullptr); }, 8, 4},
        {"Draw moved",
         [&] {
             DWAffineTransform right{1, 0, 0, 1, 10, 0};
             target.Draw(8, 4, 16, 16, 0, 1, 0, 1, &right);
         },
         18, 4},
    };
    for (const auto& c : cases) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        c.draw();
        const Picture screen = ReadScreen();
        auto at = [&](int x, int yFromTop) { return screen.at(x, 63 - yFromTop); };
        EXPECT_EQ(at(c.left + 1, c.top + 1), (Rgba{255, 0, 0, 255})) << c.name;
        EXPECT_EQ(at(c.left + 14, c.top + 14), (Rgba{0, 255, 0, 255})) << c.name;
        EXPECT_EQ(at(c.left - 1, c.top + 1), (Rgba{0, 0, 0, 0})) << c.name;
        EXPECT_EQ(at(c.left + 1, c.top + 16), (Rgba{0, 0, 0, 0})) << c.name;
    }
    // A region of the texture, t counted from the top: the upper half only, stretched.
    glClear(GL_COLOR_BUFFER_BIT);
    target.Draw(0, 0, 16, 16, 0, 1, 0, 0.5f, nullptr);
    EXPECT_EQ(ReadScreen().at(8, 63 - 14), (Rgba{255, 0, 0, 255}));
    const dwpoint corner = CTexture2D::ScreenViewToCanvasView(15, 20);
    EXPECT_FLOAT_EQ(corner.x, 32 - 7); // 15 / -2 rounds toward zero
    EXPECT_FLOAT_EQ(corner.y, 32 - 10);
}

TEST(DisplayTexture, TargetIntoTargetUsesTheSourceFilterAndOpacity) {
    CDisplayTexture source(4, 4), dest(4, 4);
    source.ClearFBO(200, 100, 50, 200);
    source.SetImageFilter(nullptr, 0.5f);
    dest.UpdateTextureToFBOInRect(&source, 0, 0, 4, 4, 1, 1, false, nullptr); // blended all the same
    const Rgba px = ReadBack(dest).at(2, 2);
    EXPECT_NEAR(px.r, 100, 1);
    EXPECT_NEAR(px.g, 50, 1);
    EXPECT_NEAR(px.a, 100, 1);
}

TEST(ContextRegistry, TwoCanvasesKeepTheirObjectsApart) {
    // Earlier tests of the process leave objects made with no canvas current, which would rightly be
    // warned about when the last canvas closes.
    testing::internal::CaptureStdout();
    gpu_test::FreeEveryCanvas();
    testing::internal::GetCapturedStdout();
    CDWContextInfo* registry = CDWContextInfo::GetCDWContextInfo();
    int canvasA = 0, canvasB = 0;
    registry->SetCurrentContext(&canvasA);
    auto textureA = Solid(4, 4, Rgba{200, 200, 200, 200});
    auto* filterA = registry->GetObject(OBJECT_DEFAULT_FILTER);
    ASSERT_NE(filterA, nullptr);
    registry->SetCurrentContext(&canvasB);
    auto textureB = Solid(4, 4, Rgba{200, 200, 200, 200});
    auto* filterB = registry->GetObject(OBJECT_DEFAULT_FILTER);
    EXPECT_NE(filterA, filterB);
    EXPECT_EQ(textureB->m_pDefaultFilter, filterB);
    EXPECT_EQ(textureA->m_pDefaultFilter, filterA);

    // Closing B frees exactly its objects, makes A current again and warns about A's.
    testing::internal::CaptureStdout();
    registry->FreeAll(&canvasB);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "waring! there is other object in CDWContextInfo.\n");
    EXPECT_EQ(registry->GetCurrentContext(), &canvasA);
    EXPECT_EQ(registry->GetObject(OBJECT_DEFAULT_FILTER), filterA);
    EXPECT_EQ(registry->GetObjectOfContext(&canvasB, OBJECT_DEFAULT_FILTER), nullptr);

    // The texture made under B never touches B's freed filter: it draws through A's.
    CDisplayTexture target(4, 4);
    textureB->SetImageFilter(nullptr, 0.5f);
    EXPECT_EQ(textureB->m_pDefaultFilter, filterA);
    target.UpdateTextureToFBOInRect(textureB.get(), 0, 0, 4, 4, 1, 1, false);
    EXPECT_NEAR(ReadBack(target).at(1, 1).a, 100, 1);

    // The scratch target: one per canvas, made again for a new canvas.
    CDisplayTexture* scratch = CDisplayTexture::GetTempFBOTexture();
    EXPECT_EQ(CDisplayTexture::GetTempFBOTexture(), scratch);
    EXPECT_EQ(scratch->GetValidWidth(), 4096);
    textureA.reset();
    textureB.reset();
    testing::internal::CaptureStdout();
    registry->FreeAll(&canvasA); // the last canvas: no warning
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(registry->GetCurrentContext(), nullptr);
    int canvasC = 0;
    registry->SetCurrentContext(&canvasC);
    EXPECT_EQ(registry->GetObject(OBJECT_TEMP_FBO), nullptr);
    EXPECT_NE(CDisplayTexture::GetTempFBOTexture(), nullptr);
    EXPECT_NE(registry->GetObject(OBJECT_TEMP_FBO), nullptr);
    registry->FreeAll(&canvasC);
}

// The pixels a texture holds, by drawing it into a target.
Picture TexturePixels(CTexture2D& texture) {
    CDisplayTexture target(texture.GetWidth(), texture.GetHeight());
    texture.SetImageFilter(nullptr, 1.0f); // after the target: the shared default filter's opacity
    target.UpdateTextureToFBOInRect(&texture, 0, 0, float(texture.GetWidth()), float(texture.GetHeight()), 1,
                                    1, false);
    return ReadBack(target);
}

TEST(VLImage, BuffersAndTexturesTravelTogether) {
    CVLImage empty;
    EXPECT_EQ(empty.UpdateDataToTexture(), -1);

    CVLImage image;
    ASSERT_EQ(image.Init(3, 2, nullptr), 0);
    for (int i = 0; i < 3 * 2 * 4; ++i) EXPECT_EQ(image.m_pData[static_cast<size_t>(i)], 0);
    EXPECT_EQ(TexturePixels(*image.m_pTexture).at(2, 1), (Rgba{0, 0, 0, 0}));

    unsigned int pixels[6] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x80000080, 0, 0xFFFFFFFF}; // red low byte
    CVLImage fromWords(3, 2, pixels);
    const CVLImage copy(fromWords);
    EXPECT_NE(copy.m_pData.get(), fromWords.m_pData.get());
    EXPECT_EQ(TexturePixels(*copy.m_pTexture).at(0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(TexturePixels(*copy.m_pTexture).at(0, 1), (Rgba{128, 0, 0, 128}));

    fromWords.m_pData[0] = 7; // changed in memory, then uploaded
    EXPECT_EQ(fromWords.UpdateDataToTexture(), 0);
    EXPECT_EQ(TexturePixels(*fromWords.m_pTexture).at(0, 0).r, 7);

    CVLImage target;
    EXPECT_EQ(fromWords.TransferTo(target), 0);
    EXPECT_EQ(fromWords.m_nWidth, 0);
    EXPECT_EQ(fromWords.m_pData, nullptr);
    EXPECT_EQ(fromWords.UpdateDataToTexture(), -1);
    EXPECT_EQ(target.m_nWidth, 3);
    EXPECT_EQ(target.m_pData[0], 7);

    EXPECT_EQ(target.Init(0, 5, nullptr), -1);
    EXPECT_EQ(target.m_pTexture, nullptr);
    EXPECT_EQ(target.Init(1 << 16, 1 << 16, nullptr), -1); // refused before any allocation
    EXPECT_EQ(target.ResizeAndCrop(VL_RECT{0, 0, 1, 1}, 1, 1).m_nWidth, 0);
}

TEST(TransformController, OutlineAndHandlesOnTheScreen) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    // Half-pixel positions put the lines on pixel centres.
    dwpoint points[5] = {{10.5f, 10.5f}, {50.5f, 10.5f}, {50.5f, 50.5f}, {10.5f, 50.5f}, {30.5f, 30.5f}};
    CTexture2D::DrawTransformController(points, 3); // the middle of the edge from corner 1 to corner 2
    const Picture screen = ReadScreen();
    EXPECT_EQ(screen.at(50, 30).g, 255); // selected handle: green
    EXPECT_EQ(screen.at(50, 30).r, 0);
    EXPECT_EQ(screen.at(10, 30), (Rgba{255, 255, 255, 204})); // others white
    EXPECT_EQ(screen.at(30, 10), (Rgba{255, 255, 255, 204}));
    EXPECT_EQ(screen.at(20, 10).r, 255); // the outline, orange
    EXPECT_EQ(screen.at(20, 10).g, 128);
    EXPECT_EQ(screen.at(30, 30).a, 0); // the circle has no line to its centre
}

// Runs `work` on a thread of its own, which does not own the GL context.
void OnAnotherThread(const std::function<void()>& work) { std::thread(work).join(); }

// A GL object made or drawn on a thread that does not own the context would call GL with no context
// current there and fail silently: it stops at once, naming the rule. Made and drawn on the owner's
// thread, the same objects work.
TEST(GLThreadDeathTest, ObjectsMadeOrDrawnOffTheContextThreadStop) {
    // The child starts a thread: it must be a fresh process, not a fork of this one with its threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string rule = assertion_pattern("on the thread that owns the GL context");
    ASSERT_TRUE(platform::gl::IsContextThread());
    CDisplayTexture target(4, 4);
    auto texture = Solid(4, 4, Rgba{200, 200, 200, 200});
    CImageFilter filter(0, IMAGE_ALGORITHM_GAMMA);
    ASSERT_TRUE(filter.IsValid());
    cocos2d::CCGLProgram* program = filter.GetProgram();

    EXPECT_DEATH(OnAnotherThread([] { CDisplayTexture made(4, 4); }), rule);
    EXPECT_DEATH(OnAnotherThread([] { CTexture2D made(4, 4); }), rule);
    EXPECT_DEATH(OnAnotherThread([] { CImageFilter made(0, IMAGE_ALGORITHM_GAMMA); }), rule);
    EXPECT_DEATH(OnAnotherThread([] { cocos2d::CCRenderTexture::create(4, 4); }), rule);
    EXPECT_DEATH(
        OnAnotherThread([&] { target.UpdateTextureToFBOInRect(texture.get(), 0, 0, 4, 4, 1, 1, false); }),
        rule);
    EXPECT_DEATH(OnAnotherThread([&] { target.ClearFBO(0, 0, 0, 0); }), rule);
    EXPECT_DEATH(OnAnotherThread([&] { texture->DrawAt(0, 0); }), rule);
    EXPECT_DEATH(OnAnotherThread([&] { filter.Use(); }), rule);
    EXPECT_DEATH(OnAnotherThread([&] { program->use(); }), rule);

    target.UpdateTextureToFBOInRect(texture.get(), 0, 0, 4, 4, 1, 1, false);
    EXPECT_NEAR(ReadBack(target).at(1, 1).a, 200, 1);
    // Last: a death test's child runs the body up to its own statement, and under ThreadSanitizer a
    // thread started and joined before that one would be taken for the same thread started twice.
    bool elsewhere = true;
    OnAnotherThread([&] { elsewhere = platform::gl::IsContextThread(); });
    EXPECT_FALSE(elsewhere);
}

} // namespace

TEST(DisplayTexture, TextureFromAFileIsUprightAndABadFileDrawsNothing) {
    test_support::TempDir dir("texture-file");
    cv::Mat bgr(2, 4, CV_8UC3, cv::Scalar(0, 0, 255)); // top row red
    bgr.row(1).setTo(cv::Scalar(255, 0, 0));           // bottom row blue
    ASSERT_TRUE(test_support::imwrite(dir.File("two_rows.png"), bgr));
    {
        std::ofstream text(dir.File("not_an_image.png"));
        text << "plain text";
    }

    CTexture2D texture(dir.File("two_rows.png").c_str(), false);
    ASSERT_NE(texture.GetName(), 0u);
    EXPECT_EQ(texture.GetWidth(), 4);
    EXPECT_EQ(texture.GetHeight(), 2);
    CDisplayTexture target(4, 2);
    target.UpdateTextureToFBOInRect(&texture, 0, 0, 4, 2, 1, 1, false);
    const Picture got = ReadBack(target); // row 0 is the bottom
    EXPECT_EQ(got.at(1, 1), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(got.at(1, 0), (Rgba{0, 0, 255, 255}));

    CTexture2D broken(dir.File("not_an_image.png").c_str(), false);
    EXPECT_EQ(broken.GetName(), 0u);
    EXPECT_EQ(broken.GetWidth(), 0);
}
