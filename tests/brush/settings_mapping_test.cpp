// The setting and input tables, curve evaluation and the brush's setting interface.
#include "brush.h"
#include "brush_settings.h"
#include "mapping.h"

#include "support/death_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace brush {
namespace {

// Brush files name settings and inputs; the engine addresses them by number.
TEST(SettingTables, NumbersMatchTheNamesBrushFilesUse) {
    // The position in this list is the setting's number, and the loop checks the table in that
    // order.
    const char* settings[BRUSH_SETTINGS_COUNT] = {"opaque",
                                                  "opaque_multiply",
                                                  "opaque_linearize",
                                                  "radius_logarithmic",
                                                  "hardness",
                                                  "dabs_per_basic_radius",
                                                  "dabs_per_actual_radius",
                                                  "dabs_per_second",
                                                  "radius_by_random",
                                                  "speed1_slowness",
                                                  "speed2_slowness",
                                                  "speed1_gamma",
                                                  "speed2_gamma",
                                                  "offset_by_random",
                                                  "offset_by_speed",
                                                  "offset_by_speed_slowness",
                                                  "slow_tracking",
                                                  "slow_tracking_per_dab",
                                                  "tracking_noise",
                                                  "color_h",
                                                  "color_s",
                                                  "color_v",
                                                  "change_color_h",
                                                  "change_color_l",
                                                  "change_color_hsl_s",
                                                  "change_color_v",
                                                  "change_color_hsv_s",
                                                  "smudge",
                                                  "smudge_length",
                                                  "eraser",
                                                  "stroke_threshold",
                                                  "stroke_duration_logarithmic",
                                                  "stroke_holdtime",
                                                  "custom_input",
                                                  "custom_input_slowness",
                                                  "elliptical_dab_ratio",
                                                  "elliptical_dab_angle",
                                                  "direction_filter"};
    for (int i = 0; i < BRUSH_SETTINGS_COUNT; i++) EXPECT_STREQ(BrushSettingsParam[i].name, settings[i]) << i;
    EXPECT_EQ(BrushSettingsParam[BRUSH_ELLIPTICAL_DAB_ANGLE].def, 90.0f);
    EXPECT_EQ(BrushSettingsParam[BRUSH_COLOR_S].min, -0.5f);
    EXPECT_EQ(BrushSettingsParam[BRUSH_OPAQUE_LINEARIZE].constant, 1);

    const char* inputs[INPUT_COUNT] = {"pressure", "speed1",    "speed2", "random",
                                       "stroke",   "direction", "custom"};
    for (int i = 0; i < INPUT_COUNT; i++) EXPECT_STREQ(InputParam[i].name, inputs[i]) << i;
    // The hard minimum must match this exact float value.
    EXPECT_EQ(InputParam[INPUT_SPEED1].hardMin, -12345.54296875f);
    EXPECT_EQ(InputParam[INPUT_CUSTOM].hardMax, INPUT_NO_LIMIT);
    EXPECT_EQ(InputParam[INPUT_DIRECTION].softMax, 180.0f);
}

// One curve evaluation: the base, which input the curve is on, up to three points of which the
// first n are used, the input value and the expected result.
struct CurveCase {
    const char* what;
    float base;
    int input;
    float points[3][2];
    int n;
    float x;
    float expected;
};

TEST(Mapping, CalculatesBasePlusCurveWithExtendedEnds) {
    // Results add the base to the curve's value, and the end segments extend beyond the points.
    // For "second segment", base 1 and the points (1,1) and (2,3) at x 1.5 give 1 + 2 = 3. With
    // slope 2, x 3 gives 5.
    const CurveCase cases[] = {
        {"inside the curve", 0.5f, 0, {{0, 0}, {1, 1}}, 2, 0.3f, 0.8f},
        {"beyond the last point", 0.5f, 0, {{0, 0}, {1, 1}}, 2, 2.0f, 2.5f},
        {"before the first point", 0.5f, 0, {{0, 0}, {1, 1}}, 2, -1.0f, -0.5f},
        {"equal x takes the first y", 0.0f, 0, {{0, 0}, {0, 1}}, 2, 0.0f, 0.0f},
        {"second segment", 1.0f, 3, {{0, 0}, {1, 1}, {2, 3}}, 3, 1.5f, 3.0f},
        {"extends the last segment", 0.0f, 6, {{0, 0}, {1, 1}, {2, 3}}, 3, 3.0f, 5.0f},
    };
    for (const auto& c : cases) {
        // A fresh mapping for each case keeps curves from earlier cases out of the result.
        Mapping m(INPUT_COUNT);
        m.base_value = c.base;
        m.set_n(c.input, c.n);
        for (int i = 0; i < c.n; i++) m.set_point(c.input, i, c.points[i][0], c.points[i][1]);
        float in[INPUT_COUNT] = {};
        // All other inputs stay at 0.
        in[c.input] = c.x;
        EXPECT_FLOAT_EQ(m.calculate(in), c.expected) << c.what;
    }
}

TEST(Mapping, CurvesOnSeveralInputsAddAndCountUsedInputs) {
    Mapping m(INPUT_COUNT);
    m.base_value = 0.25f;
    const float in[INPUT_COUNT] = {0.5f, 2.0f, 0, 0, 0, 0, 0};
    // With no curves set, the result is the base value alone.
    EXPECT_EQ(m.calculate(in), 0.25f);

    m.set_n(INPUT_PRESSURE, 2);
    m.set_point(INPUT_PRESSURE, 0, 0, 0);
    m.set_point(INPUT_PRESSURE, 1, 1, 1);
    m.set_n(INPUT_SPEED1, 2);
    m.set_point(INPUT_SPEED1, 0, 0, 0);
    m.set_point(INPUT_SPEED1, 1, 4, -1);
    EXPECT_EQ(m.used_inputs(), 2);
    // Pressure 0.5 on the identity curve gives 0.5; speed1 2 on the slope -1/4 curve gives -0.5,
    // leaving the base of 0.25.
    EXPECT_FLOAT_EQ(m.calculate(in), 0.25f + 0.5f - 0.5f + 0.0f);

    m.set_n(INPUT_SPEED1, 3); // a recount does not count the input twice
    EXPECT_EQ(m.used_inputs(), 2);
    m.set_n(INPUT_SPEED1, 0);
    m.set_n(INPUT_PRESSURE, 0);
    // Setting n to 0 removes the input from the count.
    EXPECT_EQ(m.used_inputs(), 0);
    EXPECT_EQ(m.calculate(in), 0.25f);
}

TEST(MappingDeathTest, MisuseStopsWithTheConditionNamed) {
    Mapping m(INPUT_COUNT);
    // A curve must have either no points or 2 to 8 of them, so 1 is rejected.
    EXPECT_DEATH(m.set_n(0, 1), assertion_pattern("n != 1"));
    EXPECT_DEATH(m.set_n(0, 9), assertion_pattern("n >= 0 && n <= 8"));
    // Input 7 is past the last of the INPUT_COUNT inputs, which run from 0 to 6.
    EXPECT_DEATH(m.set_n(7, 2), assertion_pattern("input >= 0 && input < inputs"));
    // No n has been set yet, so every index is past the end.
    EXPECT_DEATH(m.set_point(0, 0, 0, 0), assertion_pattern("index < p->n"));
    m.set_n(0, 2);
    EXPECT_DEATH(m.set_point(0, 8, 0, 0), assertion_pattern("index >= 0 && index < 8"));
    m.set_point(0, 0, 1.0f, 0);
    // The x values must not decrease from one point to the next.
    EXPECT_DEATH(m.set_point(0, 1, 0.5f, 0), assertion_pattern("x >= p->xvalues[index-1]"));
    Brush brush;
    EXPECT_DEATH(brush.set_base_value(BRUSH_SETTINGS_COUNT, 1),
                 assertion_pattern("id >= 0 && id < BRUSH_SETTINGS_COUNT"));
    EXPECT_DEATH(brush.get_base_value(-1), assertion_pattern("id >= 0 && id < BRUSH_SETTINGS_COUNT"));
}

TEST(Brush, StartsEmptyAndStoresBaseValuesUnclamped) {
    Brush brush;
    for (int id = 0; id < BRUSH_SETTINGS_COUNT; id++) {
        EXPECT_EQ(brush.get_base_value(id), 0.0f) << id;
        EXPECT_EQ(brush.get_mapping(id).used_inputs(), 0) << id;
    }
    brush.set_base_value(BRUSH_HARDNESS, 7.5f);
    // Values outside a setting's range are stored as given, without clamping.
    brush.set_base_value(BRUSH_OPAQUE, -3.0f);
    EXPECT_EQ(brush.get_base_value(BRUSH_HARDNESS), 7.5f);
    EXPECT_EQ(brush.get_base_value(BRUSH_OPAQUE), -3.0f);
    brush.set_mapping_n(BRUSH_OPAQUE, INPUT_PRESSURE, 2);
    brush.set_mapping_point(BRUSH_OPAQUE, INPUT_PRESSURE, 1, 1.0f, 2.0f);
    EXPECT_EQ(brush.get_mapping(BRUSH_OPAQUE).curve(INPUT_PRESSURE).yvalues[1], 2.0f);
}

TEST(Brush, SpeedMappingFollowsTheGammaSettings) {
    Brush brush;
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(brush.get_speed_gamma(i), 1.0f);
        EXPECT_FLOAT_EQ(brush.get_speed_scale(i), 0.69f);
        // With gamma 1 the scale is (1 + 45) * 0.015 = 0.69, and the offset is 0.5 - 0.69 * ln 46.
        EXPECT_FLOAT_EQ(brush.get_speed_offset(i), 0.5f - 0.69f * std::log(46.0f));
    }
    brush.set_base_value(BRUSH_SPEED2_GAMMA, 2.0f);
    // The speed gamma is the exponential of the gamma setting's base value.
    const float gamma = static_cast<float>(std::exp(2.0));
    EXPECT_EQ(brush.get_speed_gamma(0), 1.0f);
    EXPECT_EQ(brush.get_speed_gamma(1), gamma);
    EXPECT_FLOAT_EQ(brush.get_speed_scale(1), (gamma + 45.0f) * 0.015f);
    // At 45 basic radii per second the speed input is 0.5.
    const float at45 = std::log(gamma + 45.0f) * brush.get_speed_scale(1) + brush.get_speed_offset(1);
    EXPECT_NEAR(at45, 0.5f, 1e-6);
}

} // namespace
} // namespace brush
