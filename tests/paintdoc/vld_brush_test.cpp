// The brush engine's package and colour conversions reached through the engine's own interface: the
// package opens and closes as the brush engine's does, and the conversions give the brush engine's values.
#include "brush/vl.h"
#include "vld.h"

#include <gtest/gtest.h>

namespace {

struct HsvCase {
    float r, g, b; // in
    float h, s, v; // worked out by hand: hue is the sextant of the largest channel plus the offset
};

TEST(VldBrush, ColourConversionsGiveTheBrushEngineValues) {
    const HsvCase cases[] = {
        {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f},         {0.0f, 1.0f, 0.0f, 1.0f / 3, 1.0f, 1.0f},
        {0.0f, 0.0f, 1.0f, 2.0f / 3, 1.0f, 1.0f},     {1.0f, 1.0f, 0.0f, 1.0f / 6, 1.0f, 1.0f},
        {1.0f, 0.0f, 1.0f, 5.0f / 6, 1.0f, 1.0f},     {0.5f, 0.25f, 0.25f, 0.0f, 0.5f, 0.5f},
        {0.2f, 0.2f, 0.2f, 0.0f, 0.0f, 0.2f},         {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {0.25f, 0.5f, 1.0f, 0.6111111f, 0.75f, 1.0f}, // blue largest: (4 + (0.25 - 0.5) / 0.75) / 6
    };
    for (const HsvCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.r << ", " << c.g << ", " << c.b);
        float h = c.r, s = c.g, v = c.b;
        VLD_RGBtoHSVf(&h, &s, &v);
        EXPECT_NEAR(h, c.h, 1e-6f);
        EXPECT_NEAR(s, c.s, 1e-6f);
        EXPECT_NEAR(v, c.v, 1e-6f);
        float bh = c.r, bs = c.g, bv = c.b;
        VL_RGBtoHSVf(&bh, &bs, &bv);
        EXPECT_EQ(h, bh);
        EXPECT_EQ(s, bs);
        EXPECT_EQ(v, bv);

        VLD_HSVtoRGBf(&h, &s, &v);
        EXPECT_NEAR(h, c.r, 1e-6f);
        EXPECT_NEAR(s, c.g, 1e-6f);
        EXPECT_NEAR(v, c.b, 1e-6f);
        VL_HSVtoRGBf(&bh, &bs, &bv);
        EXPECT_EQ(h, bh);
        EXPECT_EQ(s, bs);
        EXPECT_EQ(v, bv);
    }
}

TEST(VldBrush, PackageOpensForPackageBrushesAndCloses) {
    EXPECT_EQ(VLD_Init(nullptr), nullptr);
    EXPECT_EQ(VLD_Init("/nonexistent/brush.dat"), nullptr);
    EXPECT_EQ(VL_CreateBrushFromPackage(nullptr, "pen_1.bru"), nullptr) << "no package is open";

    ASSERT_NE(VLD_Init(BRUSH_PACKAGE_FILE), nullptr);
    void* brush = VL_CreateBrushFromPackage(nullptr, "pen_1.bru");
    EXPECT_NE(brush, nullptr);
    VL_DestroyBursh(nullptr, brush);

    EXPECT_EQ(VLD_Exit(), 0);
    EXPECT_EQ(VL_CreateBrushFromPackage(nullptr, "pen_1.bru"), nullptr) << "the package is closed";
    EXPECT_EQ(VLD_Exit(), 0) << "nothing left to close";
}

} // namespace
