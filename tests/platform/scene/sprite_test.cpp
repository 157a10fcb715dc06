// Drawing the scene: a sprite from a picture file lands upright where it is placed and takes its tint, a
// nine-slice sprite keeps its corners while it stretches, and a label draws its text; all drawn into a
// render target and read back.
#include "scene_test_support.h"

#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCScale9Sprite.h"
#include "support/image_codecs.h"
#include "support/temp_dir.h"

namespace cocos2d {
namespace {

using scene_test::ReadPixels;
using scene_test::RunningSceneTest;

struct Rgba {
    int r, g, b, a;
};

// Each test gets a 64 x 64 render target beside the running scene; every check draws the whole
// scene into it and reads pixels back by position.
class SpriteTest : public RunningSceneTest {
protected:
    void SetUp() override {
        RunningSceneTest::SetUp();
        m_target = CCRenderTexture::create(64, 64);
        ASSERT_NE(m_target, nullptr);
    }
    void TearDown() override {
        // Empties the shared texture cache before the scene is torn down, so a picture a later
        // test writes under the same name is loaded from its file again rather than served from
        // the cache.
        CCTextureCache::sharedTextureCache()->removeAllTextures();
        RunningSceneTest::TearDown();
    }
    // Writes a picture (BGR rows, top first) and returns its path.
    std::string WritePicture(const std::string& name, const cv::Mat& bgr) {
        // The file goes inside this fixture's temporary directory, so tests cannot see each
        // other's pictures.
        const std::string path = m_dir.File(name);
        test_support::imwrite(path, bgr);
        return path;
    }
    // Draws the scene into the target and reads the whole target back (bottom row first).
    std::vector<unsigned char> Render() {
        // Clearing to transparent black makes every pixel the scene leaves untouched read 0, 0, 0,
        // 0, which the "outside" and "left of it" checks rely on.
        m_target->beginWithClear(0, 0, 0, 0);
        m_scene->visit();
        // The read happens while the target is still bound, before end(), and covers 64 * 64
        // pixels of four bytes each.
        std::vector<unsigned char> pixels = ReadPixels(0, 0, 64, 64);
        m_target->end();
        return pixels;
    }
    static Rgba At(const std::vector<unsigned char>& pixels, int x, int y) {
        // Four bytes a pixel, rows of 64 pixels with the bottom row first; for (17, 11) the index
        // is (11 * 64 + 17) * 4 = 2884.
        const size_t i = (static_cast<size_t>(y) * 64 + x) * 4;
        return Rgba{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
    }

    test_support::TempDir m_dir{"scene_sprites"};
    std::unique_ptr<CCRenderTexture> m_target;
};

// A tolerance of 2 per channel absorbs rounding in blending and scaling, such as half of 255
// landing on 127 or 128.
void ExpectColour(const Rgba& got, int r, int g, int b, int a, const char* where) {
    EXPECT_NEAR(got.r, r, 2) << where;
    EXPECT_NEAR(got.g, g, 2) << where;
    EXPECT_NEAR(got.b, b, 2) << where;
    EXPECT_NEAR(got.a, a, 2) << where;
}

TEST_F(SpriteTest, APictureSpriteDrawsUprightAtItsPlaceWithItsTint) {
    // 8 x 4: the top half red, the bottom half blue.
    cv::Mat picture(4, 8, CV_8UC3, cv::Scalar(255, 0, 0));
    picture.rowRange(0, 2).setTo(cv::Scalar(0, 0, 255));
    CCSprite* sprite = CCSprite::create(WritePicture("halves.png", picture).c_str());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize().width, 8.0f);
    // The anchor is at the centre, so 8 wide and 4 high around (20, 10) gives x 20 - 4 = 16 up to
    // 23 and y 10 - 2 = 8 up to 11.
    sprite->setPosition(CCPoint(20, 10)); // centred: covers x 16..23, y 8..11
    m_scene->addChild(sprite);

    std::vector<unsigned char> pixels = Render();
    ExpectColour(At(pixels, 17, 11), 255, 0, 0, 255, "top row");
    ExpectColour(At(pixels, 22, 8), 0, 0, 255, 255, "bottom row");
    ExpectColour(At(pixels, 15, 9), 0, 0, 0, 0, "left of it");
    ExpectColour(At(pixels, 17, 12), 0, 0, 0, 0, "above it");

    // The tint multiplies each channel, and the expected values show colour scaled by opacity: a
    // red texel at opacity 128 reads 128, 0, 0, 128.
    sprite->setColor(ccc3(255, 0, 0));
    sprite->setOpacity(128);
    pixels = Render();
    ExpectColour(At(pixels, 17, 11), 128, 0, 0, 128, "red tinted half transparent");
    ExpectColour(At(pixels, 17, 8), 0, 0, 0, 128, "blue times red");

    // A path with no file behind it must yield a null sprite.
    EXPECT_EQ(CCSprite::create(m_dir.File("missing.png").c_str()), nullptr);
}

TEST_F(SpriteTest, ATextureFromPixelsShowsItsFirstRowAtTheTopAndFlippedAtTheBottom) {
    // Two rows of two pixels: the first red, the second blue.
    const unsigned char rows[2 * 2 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    auto* texture = new CCTexture2D;
    ASSERT_TRUE(texture->initWithData(rows, kCCTexture2DPixelFormat_RGBA8888, 2, 2, CCSize(2, 2)));
    CCSprite* sprite = CCSprite::createWithTexture(texture);
    texture->release();
    sprite->setAnchorPoint(CCPointZero);
    // With the anchor at zero the 2 x 2 sprite's corner sits at (10, 10), so it covers x 10..11
    // and y 10..11.
    sprite->setPosition(CCPoint(10, 10)); // covers rows 10 (bottom) and 11 (top)
    m_scene->addChild(sprite);
    std::vector<unsigned char> pixels = Render();
    ExpectColour(At(pixels, 10, 11), 255, 0, 0, 255, "first row on top");
    ExpectColour(At(pixels, 11, 10), 0, 0, 255, 255, "second row below it");
    sprite->setFlipY(true);
    pixels = Render();
    ExpectColour(At(pixels, 10, 11), 0, 0, 255, 255, "flipped: second row on top");
    ExpectColour(At(pixels, 11, 10), 255, 0, 0, 255, "flipped: first row below");
}

TEST_F(SpriteTest, ASpriteDrawsItsTextureRectangleWhateverItsContentSize) {
    // A slider track stretched the way the bars make it: scaled 1.5 across, content 1.5 times as wide.
    const std::string path = WritePicture("track.png", cv::Mat(4, 8, CV_8UC3, cv::Scalar(0, 255, 0)));
    CCSprite* track = CCSprite::create(path.c_str());
    ASSERT_NE(track, nullptr);
    track->setAnchorPoint(CCPointZero);
    // Drawn width is the 8 texels times 1.5, i.e. 12 pixels, x 0..11. The bounding box, by
    // contrast, is the content width 12 times 1.5, i.e. 18; so x 11 is green and x 13 is empty.
    track->setScaleX(1.5f);
    track->setContentSize(CCSize(12, 4));
    EXPECT_EQ(track->getTextureRect().size.width, 8.0f);
    EXPECT_FLOAT_EQ(track->boundingBox().size.width, 18.0f); // what owners measure
    m_scene->addChild(track);
    const std::vector<unsigned char> pixels = Render();
    ExpectColour(At(pixels, 11, 2), 0, 255, 0, 255, "the 8 texels, 12 points across");
    ExpectColour(At(pixels, 13, 2), 0, 0, 0, 0, "not stretched over the content size");
}

TEST_F(SpriteTest, ANineSliceSpriteKeepsItsCornersWhileItStretches) {
    // 9 x 9 in 3 x 3 cells: the corner cells red, everything else green.
    cv::Mat picture(9, 9, CV_8UC3, cv::Scalar(0, 255, 0));
    // Marks the four 3 x 3 corner cells, starting at 0 and 6 on each axis.
    for (int y : {0, 6})
        for (int x : {0, 6}) picture(cv::Rect(x, y, 3, 3)).setTo(cv::Scalar(0, 0, 255));
    const std::string path = WritePicture("nine.png", picture);
    // The second rectangle is the centre cell, so each cap is 3 pixels wide.
    auto* nine = extension::CCScale9Sprite::create(path.c_str(), CCRect(0, 0, 9, 9), CCRect(3, 3, 3, 3));
    ASSERT_NE(nine, nullptr);
    nine->setAnchorPoint(CCPointZero);
    // With the anchor at zero, 40 x 20 covers x 0..39 and y 0..19; corners keep their 3 pixels, so
    // (1, 1) and (38, 18) stay red while (41, 10) is past the right edge.
    nine->setPreferredSize(CCSize(40, 20));
    m_scene->addChild(nine);

    const std::vector<unsigned char> pixels = Render();
    ExpectColour(At(pixels, 1, 1), 255, 0, 0, 255, "bottom-left corner");
    ExpectColour(At(pixels, 38, 18), 255, 0, 0, 255, "top-right corner");
    ExpectColour(At(pixels, 20, 1), 0, 255, 0, 255, "bottom edge");
    ExpectColour(At(pixels, 20, 10), 0, 255, 0, 255, "centre");
    ExpectColour(At(pixels, 41, 10), 0, 0, 0, 0, "outside");

    // Smaller than its caps: the caps shrink and nothing spills outside.
    nine->setPreferredSize(CCSize(4, 4));
    const std::vector<unsigned char> small = Render();
    ExpectColour(At(small, 0, 0), 255, 0, 0, 255, "shrunk corner");
    ExpectColour(At(small, 4, 4), 0, 0, 0, 0, "nothing past the size");
}

TEST_F(SpriteTest, AButtonShowsItsHighlightedBackgroundOnlyWhileHighlighted) {
    // Written as blue, green, red: red.png is red and blue.png is blue.
    const std::string red = WritePicture("red.png", cv::Mat(6, 6, CV_8UC3, cv::Scalar(0, 0, 255)));
    const std::string blue = WritePicture("blue.png", cv::Mat(6, 6, CV_8UC3, cv::Scalar(255, 0, 0)));
    auto* button = extension::CCControlButton::create(extension::CCScale9Sprite::create(red.c_str()));
    ASSERT_NE(button, nullptr);
    button->setPreferredSize(CCSize(20, 20));
    button->setPosition(CCPoint(30, 30)); // (35, 35) and (38, 38) lie on it whatever its anchor
    m_scene->addChild(button);
    // Each check draws the scene anew, so it sees the button's current state.
    ExpectColour(At(Render(), 35, 35), 255, 0, 0, 255, "normal, no second background");
    button->setHighlighted(true);
    ExpectColour(At(Render(), 35, 35), 255, 0, 0, 255, "highlighted, no second background");

    button->setBackgroundSpriteForState(extension::CCScale9Sprite::create(blue.c_str()),
                                        extension::CCControlStateHighlighted);
    ExpectColour(At(Render(), 35, 35), 0, 0, 255, 255, "highlighted");
    // (38, 38) lies outside the picture's own 6 x 6, so red there would mean the new background
    // was not laid out at the preferred 20 x 20.
    ExpectColour(At(Render(), 38, 38), 0, 0, 255, 255, "highlighted, laid out at the button's size");
    button->setHighlighted(false);
    ExpectColour(At(Render(), 35, 35), 255, 0, 0, 255, "normal again");
    button->setBackgroundSpriteForState(extension::CCScale9Sprite::create(blue.c_str()),
                                        extension::CCControlStateNormal);
    ExpectColour(At(Render(), 35, 35), 0, 0, 255, 255, "a new normal background");
}

TEST_F(SpriteTest, ALabelDrawsItsTextInItsColour) {
    CCLabelTTF* label = CCLabelTTF::create("Hi", "Arial", 13);
    EXPECT_STREQ(label->getString(), "Hi");
    EXPECT_GT(label->getContentSize().width, 4.0f);
    EXPECT_GT(label->getContentSize().height, 8.0f);
    label->setColor(ccc3(0, 0, 255));
    label->setPosition(CCPoint(32, 32));
    m_scene->addChild(label);
    const std::vector<unsigned char> pixels = Render();
    int inked = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const Rgba p = At(pixels, x, y);
            // Only pixels more than half opaque count as ink; blue text blended this way must show
            // no red, and blue equal to alpha.
            if (p.a > 128) {
                ++inked;
                EXPECT_EQ(p.r, 0);
                EXPECT_EQ(p.b, p.a);
            }
        }
    EXPECT_GT(inked, 5);
    const float wide = label->getContentSize().width;
    // A longer string must widen the measured content.
    label->setString("Hi there");
    EXPECT_GT(label->getContentSize().width, wide);
}

} // namespace
} // namespace cocos2d
