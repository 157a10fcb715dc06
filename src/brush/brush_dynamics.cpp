// Stroke dynamics: from pointer samples to dabs.
//
// For each sample the brush counts the (fractional) dabs between its state position and the sample,
// walks the state there in equal fractions, evaluates the 38 settings at every step and hands one dab per
// step to the surface; the part of a dab left over carries into the next sample. The arithmetic follows
// a fixed precision (float, with the noted steps in double) and a fixed order of random draws, so that a
// seeded run paints the same pixels every time.
#include "brush.h"

#include "c_locale.h"
#include "color_conversions.h"
#include "platform/base/fatal_assert.h"
#include "surface.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brush {
namespace {

constexpr double kPi = std::numbers::pi;

// A dab radius held to 0.2..800 pixels; NaN takes the smallest.
float clamp_radius(float r) { return !(r >= 0.2f) ? 0.2f : (r > 800.0f ? 800.0f : r); }

// Decay factor of a first-order filter with time constant T over a step t.
float decay(float T, float t) { return T > 0.001f ? std::exp(-t / T) : 0.0f; }

// (int)(v + 0.5): truncation toward zero, not rounding, held to int range (NaN gives 0).
int sample_position(float v) {
    const double shifted = v + 0.5;
    if (!(shifted > -2.0e9)) return shifted < 0.0 ? -2000000000 : 0;
    return shifted < 2.0e9 ? static_cast<int>(shifted) : 2000000000;
}

// A run of more dabs than this within one sample only comes from absurd settings (a dab count per radius
// of 1e30, say); it is cut short rather than hanging the caller.
constexpr int kMaxDabsPerSample = 1 << 20;

} // namespace

bool Brush::stroke_to(Surface* surface, float x, float y, float pressure, double dtime) {
    pressure = clamp01(pressure);
    // The callers pass integer canvas positions, so a sample far out is a broken input device or caller,
    // not a stroke: drop it whole rather than move the brush or stop the program.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) >= 1e8f || std::fabs(y) >= 1e8f) {
        print_c_locale("Warning: ignoring brush::stroke_to with insane inputs (x = %f, y = %f)\n", x, y);
        return false;
    }
    FATAL_ASSERT(x < 1e8 && y < 1e8 && x > -1e8 && y > -1e8);

    if (dtime < 0.0) print_c_locale("Time jumped backwards by dtime=%f seconds!\n", dtime);
    if (!(dtime > 0.0)) dtime = 0.0001;

    // A touch after a pause: move there without pressure first, so the pressure arrives at the new place.
    if (dtime > 0.1 && pressure != 0.0f && states[STATE_PRESSURE] == 0.0f) {
        stroke_to(surface, x, y, 0.0f, dtime - 0.0001);
        dtime = 0.0001;
    }

    track_sample(&x, &y, dtime);
    const float need = count_dabs_to(x, y, pressure, static_cast<float>(dtime));
    if (dtime > 5.0) {
        restart_stroke(surface, x, y, pressure);
        return true;
    }
    const DabWalk walk = draw_dabs_to(surface, x, y, pressure, need, dtime);

    // Reach the sample without a dab; the remainder of a dab carries into the next sample.
    const float step_dp = pressure - states[STATE_PRESSURE];
    update_states_and_setting_values(x - states[STATE_X], y - states[STATE_Y], step_dp,
                                     static_cast<float>(walk.left));
    states[STATE_PARTIAL_DABS] = walk.moved + walk.need;
    states[STATE_RANDOM_SEED] = static_cast<float>(g_rand_int(random.get()));
    return stroke_boundary_suggested(walk.painted, dtime, pressure, step_dp);
}

void Brush::track_sample(float* x, float* y, double dtime) {
    if (base(BRUSH_TRACKING_NOISE) != 0.0f) {
        const float r = static_cast<float>(std::exp(static_cast<double>(base(BRUSH_RADIUS_LOGARITHMIC))));
        *x += rand_gauss(random.get()) * base(BRUSH_TRACKING_NOISE) * r;
        *y += rand_gauss(random.get()) * base(BRUSH_TRACKING_NOISE) * r;
    }
    const float T = base(BRUSH_SLOW_TRACKING);
    const float slow = T > 0.001f ? std::exp(static_cast<float>(-100.0 * dtime) / T) : 0.0f;
    const float fac = 1.0f - slow;
    *x = states[STATE_X] + (*x - states[STATE_X]) * fac;
    *y = states[STATE_Y] + (*y - states[STATE_Y]) * fac;
}

void Brush::restart_stroke(Surface* surface, float x, float y, float pressure) {
    // A new stroke: restart at the sample and pick up the colour under it for smudging.
    std::fill(std::begin(states), std::end(states), 0.0f);
    states[STATE_X] = x;
    states[STATE_Y] = y;
    states[STATE_PRESSURE] = pressure;
    states[STATE_ACTUAL_X] = x;
    states[STATE_ACTUAL_Y] = y;
    states[STATE_STROKE] = 1.0f;
    // The sampled disc never needs to exceed the largest dab; an unbounded radius (a huge or infinite
    // logarithmic radius) would walk millions of cells.
    double r = std::exp(static_cast<double>(base(BRUSH_RADIUS_LOGARITHMIC)));
    if (!(r <= 800.0)) r = 800.0;
    const float radius = static_cast<float>(r * 2.0 * base(BRUSH_OFFSET_BY_RANDOM) + r);
    surface->get_color(static_cast<float>(sample_position(x)), static_cast<float>(sample_position(y)), radius,
                       &states[STATE_SMUDGE_RED], &states[STATE_SMUDGE_GREEN], &states[STATE_SMUDGE_BLUE],
                       &states[STATE_SMUDGE_ALPHA]);
}

Brush::DabWalk Brush::draw_dabs_to(Surface* surface, float x, float y, float pressure, float need,
                                   double dtime) {
    DabWalk walk;
    walk.need = std::isfinite(need) ? need : 0.0f;
    walk.moved = states[STATE_PARTIAL_DABS];
    walk.left = dtime;
    int dabs = 0;
    while (walk.moved + walk.need >= 1.0f) {
        if (++dabs > kMaxDabsPerSample) {
            walk.moved = 0.0f;
            walk.need = 0.0f;
            break;
        }
        float frac;
        if (walk.moved > 0.0f) {
            frac = static_cast<float>((1.0 - walk.moved) / walk.need);
            walk.moved = 0.0f;
        } else {
            frac = static_cast<float>(1.0 / walk.need);
        }
        const float step_dx = (x - states[STATE_X]) * frac;
        const float step_dy = (y - states[STATE_Y]) * frac;
        const float step_dp = (pressure - states[STATE_PRESSURE]) * frac;
        const float step_dt = static_cast<float>(frac * walk.left);
        update_states_and_setting_values(step_dx, step_dy, step_dp, step_dt);
        if (prepare_and_draw_dab(surface))
            walk.painted = Painted::yes;
        else if (walk.painted == Painted::undecided)
            walk.painted = Painted::no;
        walk.left -= step_dt;
        walk.need = count_dabs_to(x, y, pressure, static_cast<float>(walk.left));
        if (!std::isfinite(walk.need)) walk.need = 0.0f;
    }
    return walk;
}

bool Brush::stroke_boundary_suggested(Painted painted, double dtime, float pressure, float step_dp) {
    if (painted == Painted::undecided)
        painted = (idling_time > 0.0 || painting_time == 0.0) ? Painted::no : Painted::yes;
    if (painted == Painted::yes) {
        painting_time += dtime;
        idling_time = 0.0;
        return painting_time > 4.0 + 3.0 * pressure && step_dp >= 0.0f;
    }
    idling_time += dtime;
    if (painting_time == 0.0) return idling_time > 1.0;
    return painting_time + idling_time > 1.2 + 5.0 * pressure;
}

float Brush::count_dabs_to(float x, float y, float /*pressure*/, float dt) {
    if (states[STATE_ACTUAL_RADIUS] == 0.0f)
        states[STATE_ACTUAL_RADIUS] = std::exp(base(BRUSH_RADIUS_LOGARITHMIC));
    states[STATE_ACTUAL_RADIUS] = clamp_radius(states[STATE_ACTUAL_RADIUS]);
    const float basic = clamp_radius(std::exp(base(BRUSH_RADIUS_LOGARITHMIC)));

    const float dx = x - states[STATE_X];
    const float dy = y - states[STATE_Y];
    float dist;
    if (states[STATE_ACTUAL_ELLIPSE_RATIO] > 1.0f) {
        const float angle = static_cast<float>(states[STATE_ACTUAL_ELLIPSE_ANGLE] / 360.0 * 2.0 * kPi);
        const float cs = static_cast<float>(std::cos(static_cast<double>(angle)));
        const float sn = static_cast<float>(std::sin(static_cast<double>(angle)));
        const float yyr = (dy * cs - dx * sn) * states[STATE_ACTUAL_ELLIPSE_RATIO];
        const float xxr = dy * sn + dx * cs;
        dist = std::sqrt(yyr * yyr + xxr * xxr);
    } else {
        dist = std::sqrt(dx * dx + dy * dy);
    }
    return dt * base(BRUSH_DABS_PER_SECOND) +
           (dist / states[STATE_ACTUAL_RADIUS] * base(BRUSH_DABS_PER_ACTUAL_RADIUS) +
            dist / basic * base(BRUSH_DABS_PER_BASIC_RADIUS));
}

void Brush::update_states_and_setting_values(float step_dx, float step_dy, float step_dpressure,
                                             float step_dtime) {
    if (step_dtime < 0.0f) {
        print_c_locale("Time is running backwards!\n");
        step_dtime = 0.001f;
    } else if (!(step_dtime > 0.0f)) {
        step_dtime = 0.001f;
    }

    states[STATE_X] += step_dx;
    states[STATE_Y] += step_dy;
    states[STATE_PRESSURE] = clamp01(states[STATE_PRESSURE] + step_dpressure);
    float basic = std::exp(base(BRUSH_RADIUS_LOGARITHMIC));
    // A radius of 0 (or NaN) would make every normalised speed infinite; treat it like an infinite radius,
    // which makes them 0.
    if (!(basic > 0.0f)) basic = INFINITY;

    update_stroke_started();
    evaluate_settings();

    const float norm_dx = step_dx / step_dtime / basic;
    const float norm_dy = step_dy / step_dtime / basic;
    const float norm_speed = std::sqrt(norm_dx * norm_dx + norm_dy * norm_dy);
    const float norm_dist = step_dtime * norm_speed;
    follow_filtered_states(step_dx / basic, step_dy / basic, step_dtime, norm_dx, norm_dy, norm_speed);
    advance_stroke_progress(norm_dist);

    states[STATE_ACTUAL_RADIUS] = clamp_radius(std::exp(setting_values[BRUSH_RADIUS_LOGARITHMIC]));
    states[STATE_ACTUAL_ELLIPSE_RATIO] = setting_values[BRUSH_ELLIPTICAL_DAB_RATIO];
    states[STATE_ACTUAL_ELLIPSE_ANGLE] = setting_values[BRUSH_ELLIPTICAL_DAB_ANGLE];
}

void Brush::update_stroke_started() {
    // Hysteresis: the stroke starts above the threshold and ends below nine tenths of it.
    const double threshold = base(BRUSH_STROKE_THRESHOLD);
    const double p = states[STATE_PRESSURE];
    if (states[STATE_STROKE_STARTED] == 0.0f && p > threshold + 0.0001) {
        states[STATE_STROKE_STARTED] = 1.0f;
        states[STATE_STROKE] = 0.0f;
    }
    if (states[STATE_STROKE_STARTED] != 0.0f && p <= threshold * 0.9 + 0.0001)
        states[STATE_STROKE_STARTED] = 0.0f;
}

void Brush::evaluate_settings() {
    float inputs[INPUT_COUNT];
    inputs[INPUT_PRESSURE] = states[STATE_PRESSURE];
    inputs[INPUT_SPEED1] =
        std::log(speed_gamma[0] + states[STATE_SLOW_SPEED1]) * speed_scale[0] + speed_offset[0];
    inputs[INPUT_SPEED2] =
        std::log(speed_gamma[1] + states[STATE_SLOW_SPEED2]) * speed_scale[1] + speed_offset[1];
    inputs[INPUT_RANDOM] = static_cast<float>(g_rand_double(random.get()));
    inputs[INPUT_STROKE] = std::min(states[STATE_STROKE], 1.0f);
    inputs[INPUT_DIRECTION] = static_cast<float>(std::fmod(
        std::atan2(states[STATE_DIRECTION_DY], states[STATE_DIRECTION_DX]) / (2.0 * kPi) * 360.0 + 180.0,
        180.0));
    inputs[INPUT_CUSTOM] = states[STATE_CUSTOM_INPUT];
    for (int i = 0; i < BRUSH_SETTINGS_COUNT; i++)
        setting_values[i] = setting_curves[static_cast<std::size_t>(i)].calculate(inputs);
}

void Brush::follow_filtered_states(float dx, float dy, float step_dtime, float norm_dx, float norm_dy,
                                   float norm_speed) {
    const auto follow = [](float& state, float target, float decay_factor) {
        state += (target - state) * (1.0f - decay_factor);
    };
    {
        const float d = decay(setting_values[BRUSH_SLOW_TRACKING_PER_DAB], 1.0f);
        follow(states[STATE_ACTUAL_X], states[STATE_X], d);
        follow(states[STATE_ACTUAL_Y], states[STATE_Y], d);
    }
    follow(states[STATE_SLOW_SPEED1], norm_speed, decay(setting_values[BRUSH_SPEED1_SLOWNESS], step_dtime));
    follow(states[STATE_SLOW_SPEED2], norm_speed, decay(setting_values[BRUSH_SPEED2_SLOWNESS], step_dtime));
    {
        float T = std::exp(setting_values[BRUSH_OFFSET_BY_SPEED_SLOWNESS] * 0.01f) - 1.0f;
        if (T < 0.002f) T = 0.002f;
        const float d = decay(T, step_dtime);
        follow(states[STATE_SLOW_DX], norm_dx, d);
        follow(states[STATE_SLOW_DY], norm_dy, d);
    }
    {
        const float step_in_radii = std::sqrt(dx * dx + dy * dy);
        const float ddx = states[STATE_DIRECTION_DX], ddy = states[STATE_DIRECTION_DY];
        // A turn by 180 degrees counts as the same direction.
        if ((ddx - dx) * (ddx - dx) + (ddy - dy) * (ddy - dy) >
            (ddx + dx) * (ddx + dx) + (ddy + dy) * (ddy + dy)) {
            dx = -dx;
            dy = -dy;
        }
        const float d = decay(std::exp(setting_values[BRUSH_DIRECTION_FILTER] * 0.5f) - 1.0f, step_in_radii);
        follow(states[STATE_DIRECTION_DX], dx, d);
        follow(states[STATE_DIRECTION_DY], dy, d);
    }
    follow(states[STATE_CUSTOM_INPUT], setting_values[BRUSH_CUSTOM_INPUT],
           decay(setting_values[BRUSH_CUSTOM_INPUT_SLOWNESS], 0.1f));
}

void Brush::advance_stroke_progress(float norm_dist) {
    float& stroke = states[STATE_STROKE];
    stroke += norm_dist * std::exp(-setting_values[BRUSH_STROKE_DURATION_LOGARITHMIC]);
    if (stroke < 0.0f) stroke = 0.0f;
    const float wrap = 1.0f + setting_values[BRUSH_STROKE_HOLDTIME];
    if (stroke > wrap) {
        if (wrap > 10.9f) {
            stroke = 1.0f;
        } else {
            stroke = std::fmod(stroke, wrap);
            if (stroke < 0.0f) stroke = 0.0f;
        }
    }
}

bool Brush::prepare_and_draw_dab(Surface* surface) {
    float* value = setting_values;
    float opaque = dab_opacity();
    float x = states[STATE_ACTUAL_X];
    float y = states[STATE_ACTUAL_Y];
    offset_dab(&x, &y);
    const float radius = dab_radius(&opaque);

    float c1 = base(BRUSH_COLOR_H), c2 = base(BRUSH_COLOR_S), c3 = base(BRUSH_COLOR_V);
    float eraser_alpha = 1.0f;
    if (value[BRUSH_SMUDGE] > 0.0f) mix_smudge_colour(&c1, &c2, &c3, &eraser_alpha);
    if (value[BRUSH_SMUDGE_LENGTH] < 1.0f &&
        (std::fabs(value[BRUSH_SMUDGE]) > 1e-16f || setting_curves[BRUSH_SMUDGE].used_inputs() > 0))
        pick_up_smudge_colour(surface, x, y, radius);
    if (value[BRUSH_ERASER] != 0.0f) eraser_alpha *= 1.0f - value[BRUSH_ERASER];
    change_dab_colour(&c1, &c2, &c3);

    hsv_to_rgb_float(&c1, &c2, &c3);
    return surface->draw_dab(x, y, radius, c1, c2, c3, opaque, value[BRUSH_HARDNESS], eraser_alpha,
                             states[STATE_ACTUAL_ELLIPSE_RATIO], states[STATE_ACTUAL_ELLIPSE_ANGLE]);
}

float Brush::dab_opacity() {
    float* value = setting_values;
    if (value[BRUSH_OPAQUE] < 0.0f) value[BRUSH_OPAQUE] = 0.0f;
    float opaque = clamp01(value[BRUSH_OPAQUE] * value[BRUSH_OPAQUE_MULTIPLY]);
    if (value[BRUSH_OPAQUE_LINEARIZE] != 0.0f) {
        // Overlapping dabs build up opacity; spread the wanted opacity over the dabs that overlap.
        float dabs = (base(BRUSH_DABS_PER_ACTUAL_RADIUS) + base(BRUSH_DABS_PER_BASIC_RADIUS)) * 2.0f;
        if (dabs < 1.0f) dabs = 1.0f;
        dabs = 1.0f + base(BRUSH_OPAQUE_LINEARIZE) * (dabs - 1.0f);
        opaque = 1.0f - std::pow(1.0f - opaque, 1.0f / dabs);
    }
    return opaque;
}

void Brush::offset_dab(float* x, float* y) {
    const float* value = setting_values;
    const float basic = std::exp(base(BRUSH_RADIUS_LOGARITHMIC));
    if (value[BRUSH_OFFSET_BY_SPEED] != 0.0f) {
        *y = static_cast<float>(*y + static_cast<double>(states[STATE_SLOW_DY]) *
                                         value[BRUSH_OFFSET_BY_SPEED] * 0.1 * basic);
        *x = static_cast<float>(*x + static_cast<double>(states[STATE_SLOW_DX]) *
                                         value[BRUSH_OFFSET_BY_SPEED] * 0.1 * basic);
    }
    if (value[BRUSH_OFFSET_BY_RANDOM] != 0.0f) {
        const float amp = std::max(0.0f, value[BRUSH_OFFSET_BY_RANDOM]);
        const float g1 = rand_gauss(random.get());
        const float g2 = rand_gauss(random.get());
        *x += g1 * amp * basic;
        *y += g2 * amp * basic;
    }
}

float Brush::dab_radius(float* opaque) {
    const float* value = setting_values;
    float radius = states[STATE_ACTUAL_RADIUS];
    if (value[BRUSH_RADIUS_BY_RANDOM] != 0.0f) {
        const float g = rand_gauss(random.get());
        radius = clamp_radius(std::exp(value[BRUSH_RADIUS_BY_RANDOM] * g + value[BRUSH_RADIUS_LOGARITHMIC]));
        // A larger dab is made fainter so that it does not add more paint than the unchanged one.
        const float ratio = states[STATE_ACTUAL_RADIUS] / radius;
        const float c = ratio * ratio;
        if (c <= 1.0f) *opaque *= c;
    }
    return radius;
}

void Brush::mix_smudge_colour(float* c1, float* c2, float* c3, float* eraser_alpha) const {
    hsv_to_rgb_float(c1, c2, c3);
    const float fac = std::min(1.0f, setting_values[BRUSH_SMUDGE]);
    // The smudge colour carries its own transparency; it paints through eraserAlpha.
    *eraser_alpha = clamp01(states[STATE_SMUDGE_ALPHA] * fac + (1.0f - fac));
    if (*eraser_alpha > 0.0f) {
        *c1 = (*c1 * (1.0f - fac) + states[STATE_SMUDGE_RED] * fac) / *eraser_alpha;
        *c2 = (*c2 * (1.0f - fac) + states[STATE_SMUDGE_GREEN] * fac) / *eraser_alpha;
        *c3 = (*c3 * (1.0f - fac) + states[STATE_SMUDGE_BLUE] * fac) / *eraser_alpha;
    } else {
        *c1 = 1.0f;
        *c2 = 0.0f;
        *c3 = 0.0f;
    }
    rgb_to_hsv_float(c1, c2, c3);
}

void Brush::pick_up_smudge_colour(Surface* surface, float x, float y, float radius) {
    const float fac = std::max(0.0f, setting_values[BRUSH_SMUDGE_LENGTH]);
    print_c_locale("smudge fac = %.3f, r = %.3f, g = %.3f b = %.3f a = %.3f\n", fac, states[STATE_SMUDGE_RED],
                   states[STATE_SMUDGE_GREEN], states[STATE_SMUDGE_BLUE], states[STATE_SMUDGE_ALPHA]);
    const int px = sample_position(x);
    const int py = sample_position(y);
    float r, g, b, a;
    surface->get_color(static_cast<float>(px), static_cast<float>(py), radius, &r, &g, &b, &a);
    print_c_locale("color px = %d, py = %d, r = %.3f, g = %.3f b = %.3f a = %.3f\n", px, py, r * 256.0f,
                   g * 256.0f, b * 256.0f, a * 256.0f);
    states[STATE_SMUDGE_ALPHA] = clamp01((1.0f - fac) * a + states[STATE_SMUDGE_ALPHA] * fac);
    states[STATE_SMUDGE_RED] = r * (1.0f - fac) * a + states[STATE_SMUDGE_RED] * fac;
    states[STATE_SMUDGE_GREEN] = g * (1.0f - fac) * a + states[STATE_SMUDGE_GREEN] * fac;
    states[STATE_SMUDGE_BLUE] = b * (1.0f - fac) * a + states[STATE_SMUDGE_BLUE] * fac;
}

void Brush::change_dab_colour(float* c1, float* c2, float* c3) const {
    const float* value = setting_values;
    *c1 += value[BRUSH_CHANGE_COLOR_H];
    *c2 += value[BRUSH_CHANGE_COLOR_HSV_S];
    *c3 += value[BRUSH_CHANGE_COLOR_V];
    if (value[BRUSH_CHANGE_COLOR_L] != 0.0f || value[BRUSH_CHANGE_COLOR_HSL_S] != 0.0f) {
        hsv_to_rgb_float(c1, c2, c3);
        rgb_to_hsl_float(c1, c2, c3);
        *c3 += value[BRUSH_CHANGE_COLOR_L];
        *c2 += value[BRUSH_CHANGE_COLOR_HSL_S];
        hsl_to_rgb_float(c1, c2, c3);
        rgb_to_hsv_float(c1, c2, c3);
    }
}

} // namespace brush
