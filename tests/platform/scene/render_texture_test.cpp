// Render targets and the drawing into them: exact allocation, begin/end putting back what they found,
// textures landing upright where they are drawn, and the drawing primitives.
#include "scene_test_support.h"

#include <cstring>

namespace cocos2d {
namespace {

using scene_test::ReadPixels;

// The four bytes follow the RGBA order of the read-back buffer, one byte per channel.
struct Rgba {
    unsigned char r, g, b, a;
};

// Pixels are laid out in rows of width pixels, four bytes each. For example, width 16 at (2, 3)
// gives (3 × 16 + 2) × 4 = 200. The cast to size_t happens before the multiplication so large
// images cannot overflow int.
Rgba PixelAt(const std::vector<unsigned char>& pixels, int width, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return Rgba{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

TEST(RenderTexture, AllocatesExactlyAndRefusesImpossibleSizes) {
    auto target = CCRenderTexture::create(100, 60);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getTexture()->getPixelsWide(), 100u);
    EXPECT_EQ(target->getTexture()->getPixelsHigh(), 60u);
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, target->getTexture()->getName());
    // Asking GL itself for the level-0 width shows the texture was allocated at exactly 100, not
    // enlarged to a power of two such as 128.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 100);
    // A zero width, a negative height and a width of 1 << 20 (1048576) are each expected to make
    // create return null.
    for (const auto& size : {std::pair{0, 10}, std::pair{10, -1}, std::pair{1 << 20, 4}}) {
        EXPECT_EQ(CCRenderTexture::create(size.first, size.second), nullptr)
            << size.first << " x " << size.second;
    }
}

TEST(RenderTexture, BeginAndEndPutBackFramebufferViewportAndMatrices) {
    auto target = CCRenderTexture::create(20, 10);
    ASSERT_NE(target, nullptr);
    // The screen framebuffer, viewport and projection are captured before begin so they can be
    // compared after end and after clear.
    GLint screenFbo = 0, viewport[4];
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &screenFbo);
    glGetIntegerv(GL_VIEWPORT, viewport);
    kmMat4 projectionBefore;
    kmGLGetMatrix(KM_GL_PROJECTION, &projectionBefore);
    // A distinctive clear colour is set so the test can show that clear puts it back.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);

    target->begin();
    GLint bound = 0, inside[4];
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetIntegerv(GL_VIEWPORT, inside);
    EXPECT_EQ(static_cast<GLuint>(bound), target->getFramebuffer());
    EXPECT_EQ(inside[2], 20);
    EXPECT_EQ(inside[3], 10);
    target->end();

    // clear is called on its own, outside begin/end. The checks below show it restores the
    // framebuffer, viewport, projection and clear colour.
    target->clear(1.0f, 0.0f, 0.0f, 0.5f);
    GLint after = 0, viewportAfter[4];
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    glGetIntegerv(GL_VIEWPORT, viewportAfter);
    EXPECT_EQ(after, screenFbo);
    EXPECT_EQ(std::vector<GLint>(viewportAfter, viewportAfter + 4),
              std::vector<GLint>(viewport, viewport + 4));
    kmMat4 projectionAfter;
    kmGLGetMatrix(KM_GL_PROJECTION, &projectionAfter);
    EXPECT_EQ(0, std::memcmp(&projectionBefore, &projectionAfter, sizeof(kmMat4)));
    GLfloat clearColor[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_FLOAT_EQ(clearColor[1], 0.5f); // the clear colour is left as it was

    // The target's framebuffer is bound directly only to read its pixel, then the screen
    // framebuffer is bound again.
    glBindFramebuffer(GL_FRAMEBUFFER, target->getFramebuffer());
    // (19, 9) is the top-right pixel of the 20 × 10 target. Because only one pixel is read, it
    // sits at index (0, 0) of the buffer.
    const Rgba px = PixelAt(ReadPixels(19, 9, 1, 1), 1, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screenFbo));
    EXPECT_EQ(px.r, 255);
    EXPECT_EQ(px.g, 0);
    // An alpha of 0.5 × 255 = 127.5 may round either way, so 128 ± 1 is accepted.
    EXPECT_NEAR(px.a, 128, 1);
}

TEST(Texture2D, DrawsItsFirstRowAtTheBottomOfTheRectangle) {
    // A 4 x 4 texture: row 0 red, the other rows blue.
    std::vector<unsigned char> pixels(4 * 4 * 4, 0);
    for (int i = 0; i < 16; ++i) {
        // The first four pixels (row 0) set byte 0, which is red. The remaining twelve set byte 2,
        // which is blue. Every pixel gets alpha 255.
        pixels[i * 4 + (i < 4 ? 0 : 2)] = 255;
        pixels[i * 4 + 3] = 255;
    }
    CCTexture2D texture;
    ASSERT_TRUE(texture.initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 4, 4, CCSize(4, 4)));
    auto target = CCRenderTexture::create(16, 16);
    ASSERT_NE(target, nullptr);
    target->beginWithClear(0, 0, 0, 0);
    // The rectangle's 4 × 4 size matches the texture's, so each texel lands on exactly one pixel,
    // from x 2..5 and y 3..6.
    texture.drawInRect(CCRect(2, 3, 4, 4)); // one texel per pixel
    const std::vector<unsigned char> read = ReadPixels(0, 0, 16, 16);
    target->end();

    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const Rgba px = PixelAt(read, 16, x, y);
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            if (!inside) {
                EXPECT_EQ(px.a, 0);
            } else if (y == 3) {
                EXPECT_EQ(px.r, 255);
                EXPECT_EQ(px.b, 0);
            } else {
                EXPECT_EQ(px.r, 0);
                EXPECT_EQ(px.b, 255);
            }
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(DrawingPrimitives, FillOutlineAndCircleInTheirColours) {
    auto target = CCRenderTexture::create(32, 32);
    ASSERT_NE(target, nullptr);
    // Blending is off so drawn colours land unchanged, with full alpha, instead of being mixed
    // with the cleared black.
    glDisable(GL_BLEND);
    target->beginWithClear(0, 0, 0, 0);
    ccDrawColor4F(1, 0, 0, 1);
    // The filled square takes its own green colour. The outline drawn next must still come out in
    // the red set just before.
    ccDrawSolidRect(ccp(4, 4), ccp(12, 12), ccc4f(0, 1, 0, 1));
    // The half-pixel corners put the one-pixel outline on pixel centres, so the left edge at 16.5
    // lights column 16.
    ccDrawRect(ccp(16.5f, 16.5f), ccp(28.5f, 28.5f)); // still red: the fill did not change the colour
    // The circle has centre (8, 24) and radius 6, so its rightmost point is at x = 14. It is drawn
    // as 50 segments with no line to the centre.
    ccDrawCircle(ccp(8, 24), 6, 0, 50, false);
    const std::vector<unsigned char> read = ReadPixels(0, 0, 32, 32);
    target->end();

    const struct {
        int x, y;
        Rgba expected;
    } cases[] = {
        {8, 8, {0, 255, 0, 255}},   // inside the filled square
        {2, 2, {0, 0, 0, 0}},       // outside it
        {16, 22, {255, 0, 0, 255}}, // on the outline's left edge
        {22, 22, {0, 0, 0, 0}},     // inside the outline: not filled
        {8, 24, {0, 0, 0, 0}},      // the circle's centre: no line to it
    };
    for (const auto& c : cases) {
        const Rgba px = PixelAt(read, 32, c.x, c.y);
        EXPECT_EQ(px.r, c.expected.r) << c.x << "," << c.y;
        EXPECT_EQ(px.g, c.expected.g) << c.x << "," << c.y;
        EXPECT_EQ(px.a, c.expected.a) << c.x << "," << c.y;
    }
    // Some pixel of the circle's rightmost column (x = 14) is red.
    bool circle = false;
    // Because the circle is drawn as segments, its right edge may land in column 13 or 14. Both
    // columns are checked across rows 21..27 around y = 24.
    for (int y = 21; y <= 27; ++y)
        circle = circle || PixelAt(read, 32, 13, y).r == 255 || PixelAt(read, 32, 14, y).r == 255;
    EXPECT_TRUE(circle);
}

} // namespace
} // namespace cocos2d
