// Stroke dynamics: dab placement and spacing, stroke restarts, inputs, smudge and erasing, and the
// handling of broken samples and settings.
#include "brush.h"
#include "surface.h"

#include "fake_cell_provider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace brush {
namespace {

// Records every dab and answers colour samples with a fixed colour.
class RecordingSurface : public Surface {
public:
    struct DabCall {
        float x, y, radius, r, g, b, opaque, hardness, eraserAlpha, ratio, angle;
    };
    struct Sample {
        float x, y, radius;
    };

    bool draw_dab(float x, float y, float radius, float r, float g, float b, float opaque, float hardness,
                  float eraserAlpha, float ellipseRatio, float ellipseAngle) override {
        if (record && dabs.size() < 1000)
            dabs.push_back(
                {x, y, radius, r, g, b, opaque, hardness, eraserAlpha, ellipseRatio, ellipseAngle});
        dabCount++;
        return true;
    }
    void get_color(float x, float y, float radius, float* r, float* g, float* b, float* a) override {
        samples.push_back({x, y, radius});
        *r = color[0];
        *g = color[1];
        *b = color[2];
        *a = color[3];
    }

    std::vector<DabCall> dabs;
    std::vector<Sample> samples;
    float color[4] = {0, 1, 0, 0};
    bool record = true;
    long dabCount = 0;
};

// A brush that draws one dab per pixel of movement: radius 1 (or `radius`), one dab per actual radius,
// opaque, hard, red.
void make_pen(Brush& brush, float radius = 1.0f) {
    brush.set_base_value(BRUSH_RADIUS_LOGARITHMIC, std::log(radius));
    brush.set_base_value(BRUSH_DABS_PER_ACTUAL_RADIUS, 1.0f);
    brush.set_base_value(BRUSH_OPAQUE, 1.0f);
    brush.set_base_value(BRUSH_OPAQUE_MULTIPLY, 1.0f);
    brush.set_base_value(BRUSH_HARDNESS, 1.0f);
    brush.set_base_value(BRUSH_COLOR_H, 0.0f);
    brush.set_base_value(BRUSH_COLOR_S, 1.0f);
    brush.set_base_value(BRUSH_COLOR_V, 1.0f);
}

TEST(Dynamics, FirstSampleRestartsAtThePointAndDrawsNothing) {
    Brush brush;
    make_pen(brush, 4.0f);
    RecordingSurface surface;
    // Pressure 1 after a pause: a pressureless move (the restart) comes first, then the pressure arrives
    // 1e-4 s later at the same place, which is not far enough for a dab.
    brush.stroke_to(&surface, 10.7f, -10.7f, 1.0f, 5.1);
    EXPECT_TRUE(surface.dabs.empty());
    ASSERT_EQ(surface.samples.size(), 1u);
    // Sampled at (int)(v + 0.5): truncation toward zero, not floor.
    EXPECT_EQ(surface.samples[0].x, 11.0f);
    EXPECT_EQ(surface.samples[0].y, -10.0f);
    EXPECT_FLOAT_EQ(surface.samples[0].radius, 4.0f);
    EXPECT_EQ(brush.get_state(STATE_X), 10.7f);
    EXPECT_EQ(brush.get_state(STATE_Y), -10.7f);
    EXPECT_EQ(brush.get_state(STATE_ACTUAL_X), 10.7f);
    EXPECT_EQ(brush.get_state(STATE_PRESSURE), 1.0f);
    EXPECT_EQ(brush.get_state(STATE_SMUDGE_GREEN), 1.0f); // the sampled colour is kept as returned

    // Nothing to do at the same place a moment later.
    brush.stroke_to(&surface, 10.7f, -10.7f, 1.0f, 1e-4);
    EXPECT_TRUE(surface.dabs.empty());
}

TEST(Dynamics, SpacesDabsByActualRadiusAndCarriesTheRemainder) {
    Brush brush;
    make_pen(brush, 2.0f);
    brush.set_base_value(BRUSH_DABS_PER_ACTUAL_RADIUS, 2.0f); // one dab per pixel
    RecordingSurface surface;
    brush.stroke_to(&surface, 0, 0, 0, 5.1);
    brush.stroke_to(&surface, 10.5f, 0, 0, 0.1);
    EXPECT_EQ(surface.dabs.size(), 10u);
    EXPECT_NEAR(brush.get_state(STATE_PARTIAL_DABS), 0.5f, 1e-5);
    brush.stroke_to(&surface, 12.5f, 0, 0, 0.1);
    ASSERT_EQ(surface.dabs.size(), 12u);
    for (size_t i = 0; i < surface.dabs.size(); i++) {
        EXPECT_NEAR(surface.dabs[i].x, static_cast<float>(i + 1), 1e-4) << i;
        EXPECT_EQ(surface.dabs[i].y, 0.0f);
        EXPECT_FLOAT_EQ(surface.dabs[i].radius, 2.0f);
        EXPECT_EQ(surface.dabs[i].r, 1.0f);
        EXPECT_EQ(surface.dabs[i].g, 0.0f);
        EXPECT_EQ(surface.dabs[i].opaque, 1.0f);
        EXPECT_EQ(surface.dabs[i].eraserAlpha, 1.0f);
    }
    EXPECT_NEAR(brush.get_state(STATE_PARTIAL_DABS), 0.5f, 1e-5);
}

TEST(Dynamics, PressureIsClamped) {
    Brush brush;
    make_pen(brush);
    RecordingSurface surface;
    brush.stroke_to(&surface, 5, 5, 0, 5.1);
    brush.stroke_to(&surface, 5, 5, 1.5f, 0.01);
    EXPECT_EQ(brush.get_state(STATE_PRESSURE), 1.0f);
    brush.stroke_to(&surface, 5, 5, -0.5f, 0.01);
    EXPECT_EQ(brush.get_state(STATE_PRESSURE), 0.0f);
    brush.stroke_to(&surface, 5, 5, NAN, 0.01);
    EXPECT_EQ(brush.get_state(STATE_PRESSURE), 0.0f);
}

TEST(Dynamics, StrokeProgressWrapsOrHolds) {
    struct Case {
        float holdtime, distance, expected;
    };
    const Case cases[] = {
        {0.5f, 1.2f, 1.2f}, {0.5f, 1.6f, 0.1f}, {10.0f, 10.5f, 10.5f}, {10.0f, 12.0f, 1.0f}};
    for (const auto& c : cases) {
        Brush brush; // radius 1, no dabs: only the state moves
        brush.set_base_value(BRUSH_STROKE_HOLDTIME, c.holdtime);
        RecordingSurface surface;
        brush.stroke_to(&surface, 0, 0, 1.0f, 5.1); // the pressure starts the stroke at progress 0
        EXPECT_EQ(brush.get_state(STATE_STROKE_STARTED), 1.0f);
        EXPECT_EQ(brush.get_state(STATE_STROKE), 0.0f);
        brush.stroke_to(&surface, c.distance, 0, 1.0f, 0.1);
        EXPECT_NEAR(brush.get_state(STATE_STROKE), c.expected, 1e-5) << c.holdtime << " " << c.distance;
    }
}

// One dab from (0, 0) to (1, 0) with a setting changed: what reaches the surface.
TEST(Dynamics, SettingsShapeTheDab) {
    struct Case {
        const char* what;
        int setting;
        float value;
        RecordingSurface::DabCall
            expected; // x, y, radius, r, g, b, opaque, hardness, eraserAlpha, ratio, angle
    };
    const float linearized = 1.0f - std::pow(0.5f, 1.0f / 1.9f);
    const Case cases[] = {
        {"plain", -1, 0, {1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0}},
        {"eraser", BRUSH_ERASER, 1, {1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0}},
        {"part eraser", BRUSH_ERASER, 0.25f, {1, 0, 1, 1, 0, 0, 1, 1, 0.75f, 0, 0}},
        {"half opaque", BRUSH_OPAQUE_MULTIPLY, 0.5f, {1, 0, 1, 1, 0, 0, 0.5f, 1, 1, 0, 0}},
        {"opacity clamps", BRUSH_OPAQUE_MULTIPLY, 3, {1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0}},
        {"linearized opacity", BRUSH_OPAQUE_LINEARIZE, 0.9f, {1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 0}},
        {"soft", BRUSH_HARDNESS, 0.25f, {1, 0, 1, 1, 0, 0, 1, 0.25f, 1, 0, 0}},
        {"ellipse", BRUSH_ELLIPTICAL_DAB_RATIO, 3, {1, 0, 1, 1, 0, 0, 1, 1, 1, 3, 0}},
        {"hue change", BRUSH_CHANGE_COLOR_H, 0.5f, {1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 0}},
        {"value change", BRUSH_CHANGE_COLOR_V, -0.5f, {1, 0, 1, 0.5f, 0, 0, 1, 1, 1, 0, 0}},
        {"lightness change", BRUSH_CHANGE_COLOR_L, 0.25f, {1, 0, 1, 1, 0.5f, 0.5f, 1, 1, 1, 0, 0}},
        {"HSL saturation change", BRUSH_CHANGE_COLOR_HSL_S, -1, {1, 0, 1, 0.5f, 0.5f, 0.5f, 1, 1, 1, 0, 0}},
        {"HSV saturation change", BRUSH_CHANGE_COLOR_HSV_S, -1, {1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        Brush brush;
        make_pen(brush);
        if (c.setting == BRUSH_OPAQUE_LINEARIZE) brush.set_base_value(BRUSH_OPAQUE_MULTIPLY, 0.5f);
        if (c.setting >= 0) brush.set_base_value(c.setting, c.value);
        RecordingSurface surface;
        brush.stroke_to(&surface, 0, 0, 0, 5.1);
        brush.stroke_to(&surface, 1, 0, 0, 0.1);
        ASSERT_EQ(surface.dabs.size(), 1u) << c.what;
        const auto& d = surface.dabs[0];
        const auto& e = c.expected;
        EXPECT_NEAR(d.x, e.x, 1e-5) << c.what;
        EXPECT_NEAR(d.y, e.y, 1e-5) << c.what;
        EXPECT_FLOAT_EQ(d.radius, e.radius) << c.what;
        EXPECT_NEAR(d.r, e.r, 1e-6) << c.what;
        EXPECT_NEAR(d.g, e.g, 1e-6) << c.what;
        EXPECT_NEAR(d.b, e.b, 1e-6) << c.what;
        EXPECT_FLOAT_EQ(d.opaque, c.setting == BRUSH_OPAQUE_LINEARIZE ? linearized : e.opaque) << c.what;
        EXPECT_EQ(d.hardness, e.hardness) << c.what;
        EXPECT_FLOAT_EQ(d.eraserAlpha, e.eraserAlpha) << c.what;
        EXPECT_EQ(d.ratio, e.ratio) << c.what;
        EXPECT_EQ(d.angle, e.angle) << c.what;
    }
}

TEST(Dynamics, SmudgeMixesInTheColourPickedUp) {
    Brush brush;
    make_pen(brush);
    brush.set_base_value(BRUSH_SMUDGE, 0.5f);
    brush.set_base_value(BRUSH_COLOR_H, 2.0f / 3.0f); // blue
    RecordingSurface surface;
    surface.color[1] = 0; // transparent black at the restart
    brush.stroke_to(&surface, 0, 0, 0, 5.1);
    surface.color[0] = 1; // then opaque red
    surface.color[1] = 0;
    surface.color[2] = 0;
    surface.color[3] = 1;
    testing::internal::CaptureStdout();
    brush.stroke_to(&surface, 2, 0, 0, 0.1);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(surface.dabs.size(), 2u);
    // First dab: nothing picked up yet, so half transparent paint of the brush colour.
    EXPECT_EQ(surface.dabs[0].eraserAlpha, 0.5f);
    EXPECT_NEAR(surface.dabs[0].r, 0.0f, 1e-6);
    EXPECT_NEAR(surface.dabs[0].b, 1.0f, 1e-6);
    // Second dab: the red picked up under the first dab is half of the mix.
    EXPECT_EQ(surface.dabs[1].eraserAlpha, 1.0f);
    EXPECT_NEAR(surface.dabs[1].r, 0.5f, 1e-6);
    EXPECT_NEAR(surface.dabs[1].b, 0.5f, 1e-6);
    EXPECT_EQ(brush.get_state(STATE_SMUDGE_ALPHA), 1.0f);
    EXPECT_NE(out.find("smudge fac = 0.000, r = 0.000, g = 0.000 b = 0.000 a = 0.000\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("color px = 1, py = 0, r = 256.000, g = 0.000 b = 0.000 a = 256.000\n"),
              std::string::npos)
        << out;
}

// On real cells: a blue smudge brush dragged through red keeps painting red; a plain blue brush paints blue.
TEST(Dynamics, SmudgeOnCellsPicksUpTheCanvasColour) {
    for (float smudge : {0.0f, 1.0f}) {
        CellCanvas canvas;
        canvas.store.fill(0, 0, 255, 0, 0, 255);
        Brush brush;
        make_pen(brush, 3.0f);
        brush.set_base_value(BRUSH_COLOR_H, 2.0f / 3.0f);
        brush.set_base_value(BRUSH_SMUDGE, smudge);
        testing::internal::CaptureStdout();
        brush.stroke_to(&canvas.surface, 10, 30, 0, 5.1);
        brush.stroke_to(&canvas.surface, 50, 30, 0, 0.2);
        testing::internal::GetCapturedStdout();
        const unsigned char* p = canvas.store.pixel(30, 30);
        if (smudge == 0.0f) {
            EXPECT_EQ(p[0], 0);
            EXPECT_EQ(p[2], 255);
        } else {
            EXPECT_GE(p[0], 250);
            EXPECT_LE(p[2], 5);
        }
        EXPECT_EQ(p[3], 255);
    }
}

TEST(Dynamics, EraserBrushClearsCells) {
    CellCanvas canvas;
    canvas.store.fill(0, 0, 10, 20, 30, 255);
    Brush brush;
    make_pen(brush, 4.0f);
    brush.set_base_value(BRUSH_ERASER, 1.0f);
    brush.stroke_to(&canvas.surface, 10, 10, 0, 5.1);
    brush.stroke_to(&canvas.surface, 40, 10, 0, 0.2);
    for (int x = 12; x < 38; x++) EXPECT_EQ(canvas.store.pixel(x, 10)[3], 0) << x;
    EXPECT_EQ(canvas.store.pixel(25, 20)[3], 255);
    EXPECT_EQ(canvas.surface.GetDirtyCount(), 1);
}

TEST(Dynamics, InsaneSamplesAreDroppedWithAWarning) {
    Brush brush;
    make_pen(brush);
    RecordingSurface surface;
    brush.stroke_to(&surface, 5, 5, 0, 5.1);
    const float bad[][2] = {{2e10f, 0}, {0, -2e10f}, {1e8f, 0}, {0, -1e8f}, {NAN, 0}, {0, INFINITY}};
    for (const auto& xy : bad) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(brush.stroke_to(&surface, xy[0], xy[1], 1.0f, 0.1));
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind("Warning: ignoring brush::stroke_to with insane inputs (x = ", 0), 0u) << out;
        EXPECT_EQ(brush.get_state(STATE_X), 5.0f);
        EXPECT_EQ(brush.get_state(STATE_PRESSURE), 0.0f);
    }
    EXPECT_TRUE(surface.dabs.empty());
    // Just inside the limit is an ordinary (if distant) sample.
    testing::internal::CaptureStdout();
    brush.stroke_to(&surface, 9.9e7f, 5, 0, 5.1);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("Warning"), std::string::npos);
    EXPECT_EQ(brush.get_state(STATE_X), 9.9e7f);
}

TEST(Dynamics, BackwardTimeIsReportedAndReplaced) {
    Brush brush;
    make_pen(brush);
    brush.set_base_value(BRUSH_DABS_PER_SECOND, 15000.0f); // 1.5 dabs per 1e-4 s
    RecordingSurface surface;
    brush.stroke_to(&surface, 0, 0, 0, 5.1);
    testing::internal::CaptureStdout();
    brush.stroke_to(&surface, 0, 0, 0, -1.0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Time jumped backwards by dtime=-1.000000 seconds!\n");
    EXPECT_EQ(surface.dabs.size(), 1u);
    testing::internal::CaptureStdout();
    brush.stroke_to(&surface, 0, 0, 0, 0.0); // zero time is the same small step, silently
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("jumped"), std::string::npos);
    EXPECT_EQ(surface.dabs.size(), 3u);
}

TEST(Dynamics, RandomDrawsRepeatWithTheSeed) {
    const auto run = []() {
        Brush brush;
        make_pen(brush, 3.0f);
        brush.set_base_value(BRUSH_OFFSET_BY_RANDOM, 1.0f);
        brush.set_base_value(BRUSH_RADIUS_BY_RANDOM, 0.5f);
        brush.set_base_value(BRUSH_TRACKING_NOISE, 0.5f);
        std::srand(2024); // after the brush reseeded the shared generator
        RecordingSurface surface;
        brush.stroke_to(&surface, 0, 0, 0, 5.1);
        brush.stroke_to(&surface, 30, 10, 0, 0.1);
        return surface.dabs;
    };
    const auto first = run();
    const auto second = run();
    ASSERT_GT(first.size(), 3u);
    ASSERT_EQ(first.size(), second.size());
    bool jittered = false;
    for (size_t i = 0; i < first.size(); i++) {
        EXPECT_EQ(first[i].x, second[i].x);
        EXPECT_EQ(first[i].radius, second[i].radius);
        jittered = jittered || std::fabs(first[i].y - 10.0f * first[i].x / 30.0f) > 0.5f;
    }
    EXPECT_TRUE(jittered);
}

// Settings that a broken brush file or a caller without a photo can produce must neither hang nor reach
// the surface as numbers that are not numbers.
TEST(Dynamics, ExtremeSettingsStayFiniteAndBounded) {
    struct Case {
        const char* what;
        int setting;
        float value;
    };
    const Case cases[] = {
        {"infinite radius", BRUSH_RADIUS_LOGARITHMIC, INFINITY},
        {"zero radius", BRUSH_RADIUS_LOGARITHMIC, -INFINITY},
        {"radius not a number", BRUSH_RADIUS_LOGARITHMIC, NAN},
        {"infinite dab count", BRUSH_DABS_PER_ACTUAL_RADIUS, INFINITY},
        {"absurd dab count", BRUSH_DABS_PER_BASIC_RADIUS, 1e30f},
    };
    for (const auto& c : cases) {
        Brush brush;
        make_pen(brush);
        brush.set_base_value(BRUSH_OFFSET_BY_SPEED, 1.0f);
        brush.set_base_value(c.setting, c.value);
        RecordingSurface surface;
        surface.record = false;
        brush.stroke_to(&surface, 0, 0, 1.0f, 5.1);
        ASSERT_EQ(surface.samples.size(), 1u) << c.what;
        EXPECT_TRUE(std::isfinite(surface.samples[0].radius)) << c.what;
        EXPECT_LE(surface.samples[0].radius, 800.0f) << c.what;
        surface.record = true;
        brush.stroke_to(&surface, 3, 4, 1.0f, 0.02);
        surface.record = false;
        brush.stroke_to(&surface, 6, 8, 1.0f, 0.02);
        EXPECT_LE(surface.dabCount, 2l * (1 << 20)) << c.what;
        for (const auto& d : surface.dabs) {
            EXPECT_TRUE(std::isfinite(d.radius)) << c.what;
            EXPECT_GE(d.radius, 0.2f) << c.what;
            EXPECT_LE(d.radius, 800.0f) << c.what;
        }
    }
}

// The inputs and filtered states after steps worked out by hand. Basic radius 1; a step of (3, 4) pixels
// in 0.5 s is a normalised velocity of (6, 8) radii per second, speed 10. Each input is read back through
// a colour-change setting (which moves no state) whose curve is the identity on that input. The speed
// inputs are ln(gamma + slow speed) * scale + offset with gamma e^0 = 1, scale 46 * 0.015 and offset
// 0.5 - scale * ln 46. A time constant T decays a filter by e^(-t / T) over t; 0 follows at once.
TEST(Dynamics, InputsAndFilteredStatesTakeTheirWorkedOutValues) {
    Brush brush;
    brush.set_base_value(BRUSH_RADIUS_LOGARITHMIC, 0.0f);
    brush.set_base_value(BRUSH_SPEED1_GAMMA, 0.0f);
    brush.set_base_value(BRUSH_SPEED2_GAMMA, 0.0f);
    brush.set_base_value(BRUSH_SPEED1_SLOWNESS, 0.0f);
    brush.set_base_value(BRUSH_SPEED2_SLOWNESS, 0.5f);
    brush.set_base_value(BRUSH_DIRECTION_FILTER, 0.0f);
    brush.set_base_value(BRUSH_CUSTOM_INPUT, 0.25f);
    brush.set_base_value(BRUSH_CUSTOM_INPUT_SLOWNESS, 0.0f);
    brush.set_base_value(BRUSH_SLOW_TRACKING_PER_DAB, 1.0f);
    brush.set_base_value(BRUSH_OFFSET_BY_SPEED, 2.0f);
    const int probes[][2] = {{BRUSH_CHANGE_COLOR_H, INPUT_SPEED1},
                             {BRUSH_CHANGE_COLOR_HSV_S, INPUT_SPEED2},
                             {BRUSH_CHANGE_COLOR_L, INPUT_DIRECTION},
                             {BRUSH_CHANGE_COLOR_V, INPUT_CUSTOM}};
    for (const auto& probe : probes) {
        brush.set_mapping_n(probe[0], probe[1], 2);
        brush.set_mapping_point(probe[0], probe[1], 0, 0.0f, 0.0f);
        brush.set_mapping_point(probe[0], probe[1], 1, 1.0f, 1.0f);
    }
    const double e1 = std::exp(-1.0);
    const double offset = 0.5 - 0.69 * std::log(46.0);

    // The first step reads the states as they start: no speed, no direction, no custom input.
    brush.update_states_and_setting_values(3, 4, 0, 0.5f);
    EXPECT_NEAR(brush.get_setting_value(BRUSH_CHANGE_COLOR_H), offset, 1e-5);
    EXPECT_NEAR(brush.get_setting_value(BRUSH_CHANGE_COLOR_HSV_S), offset, 1e-5);
    EXPECT_EQ(brush.get_setting_value(BRUSH_CHANGE_COLOR_L), 0.0f);
    EXPECT_EQ(brush.get_setting_value(BRUSH_CHANGE_COLOR_V), 0.0f);
    const struct {
        int state;
        double expected;
    } afterFirst[] = {
        {STATE_SLOW_SPEED1, 10.0},
        {STATE_SLOW_SPEED2, 10.0 * (1.0 - e1)},
        {STATE_SLOW_DX, 6.0},
        {STATE_SLOW_DY, 8.0},
        {STATE_DIRECTION_DX, 3.0},
        {STATE_DIRECTION_DY, 4.0},
        {STATE_CUSTOM_INPUT, 0.25},
        {STATE_ACTUAL_X, 3.0 * (1.0 - e1)},
        {STATE_ACTUAL_Y, 4.0 * (1.0 - e1)},
    };
    for (const auto& c : afterFirst) EXPECT_NEAR(brush.get_state(c.state), c.expected, 1e-5) << c.state;

    // Offset by speed: the dab moves by the filtered velocity times 2 * 0.1 basic radii.
    RecordingSurface surface;
    brush.prepare_and_draw_dab(&surface);
    ASSERT_EQ(surface.dabs.size(), 1u);
    EXPECT_NEAR(surface.dabs[0].x, 3.0 * (1.0 - e1) + 6.0 * 0.2, 1e-5);
    EXPECT_NEAR(surface.dabs[0].y, 4.0 * (1.0 - e1) + 8.0 * 0.2, 1e-5);

    // The second step (no movement) reads the states the first one left.
    brush.update_states_and_setting_values(0, 0, 0, 0.5f);
    EXPECT_NEAR(brush.get_setting_value(BRUSH_CHANGE_COLOR_H), 0.5 + 0.69 * std::log(11.0 / 46.0), 1e-5);
    EXPECT_NEAR(brush.get_setting_value(BRUSH_CHANGE_COLOR_HSV_S),
                0.5 + 0.69 * std::log((1.0 + 10.0 * (1.0 - e1)) / 46.0), 1e-5);
    EXPECT_NEAR(brush.get_setting_value(BRUSH_CHANGE_COLOR_L), std::atan2(4.0, 3.0) * 180.0 / M_PI, 1e-4);
    EXPECT_EQ(brush.get_setting_value(BRUSH_CHANGE_COLOR_V), 0.25f);
    EXPECT_NEAR(brush.get_state(STATE_SLOW_SPEED2), 10.0 * (1.0 - e1) * e1, 1e-5);
}

// Slow tracking draws the sample towards the brush: with time constant 2 a sample 100 pixels away after
// 0.01 s is reached at 100 * (1 - e^(-100 * 0.01 / 2)).
TEST(Dynamics, SlowTrackingDrawsTheSampleTowardsTheBrush) {
    Brush brush;
    make_pen(brush);
    brush.set_base_value(BRUSH_SLOW_TRACKING, 2.0f);
    RecordingSurface surface;
    brush.stroke_to(&surface, 0, 0, 1.0f, 5.1);
    brush.stroke_to(&surface, 100, 0, 1.0f, 0.01);
    EXPECT_NEAR(brush.get_state(STATE_X), 100.0 * (1.0 - std::exp(-0.5)), 1e-4);
    EXPECT_EQ(brush.get_state(STATE_Y), 0.0f);
}

} // namespace
} // namespace brush
