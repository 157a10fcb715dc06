// Brush: 38 settings with input curves, and the stroke dynamics that turn pointer samples into dabs.
//
// A brush is made empty (every base value 0, no curves) and filled from a setting file or by its owner.
// Between strokes it keeps its settings and its dynamic state; a sample more than 5 seconds after the
// previous one restarts the dynamics at that sample. A brush is not tied to a surface and is used from one
// thread at a time. Its random draws come from the process-wide C generator, which creating a brush
// reseeds with the current second.
#pragma once

#include "brush_settings.h"
#include "grand.h"
#include "mapping.h"
#include "stroke_smoother.h"

#include <memory>
#include <vector>

namespace brush {

class Surface;

// The dynamic state of a brush, indices into its state array.
enum BrushState {
    STATE_X = 0, // pointer x after noise and slow tracking, canvas pixels
    STATE_Y,
    STATE_PRESSURE,      // 0..1
    STATE_PARTIAL_DABS,  // part of a dab travelled since the last dab, 0..1
    STATE_ACTUAL_RADIUS, // dab radius of the current step, 0.2..800 pixels
    STATE_SMUDGE_RED,    // smudge colour, premultiplied by the smudge alpha
    STATE_SMUDGE_GREEN,
    STATE_SMUDGE_BLUE,
    STATE_SMUDGE_ALPHA, // 0..1
    STATE_ACTUAL_X,     // dab position after per-dab slow tracking
    STATE_ACTUAL_Y,
    STATE_SLOW_DX, // filtered speed, basic radii per second
    STATE_SLOW_DY,
    STATE_SLOW_SPEED1,
    STATE_SLOW_SPEED2,
    STATE_STROKE,         // stroke progress
    STATE_STROKE_STARTED, // 1 while the pressure is above the stroke threshold
    STATE_CUSTOM_INPUT,
    STATE_RANDOM_SEED, // last random integer drawn (kept, never applied)
    STATE_ACTUAL_ELLIPSE_RATIO,
    STATE_ACTUAL_ELLIPSE_ANGLE, // degrees
    STATE_DIRECTION_DX,         // filtered stroke direction, basic radii
    STATE_DIRECTION_DY,
    STATE_COUNT
};

class Brush {
public:
    Brush();
    ~Brush();
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;

    // Settings, id 0..BRUSH_SETTINGS_COUNT-1 (anything else is a programming error). Base values are
    // stored unclamped; every change recomputes the speed mapping.
    void set_base_value(int id, float value);
    float get_base_value(int id) const;
    void set_mapping_n(int id, int input, int n);
    void set_mapping_point(int id, int input, int index, float x, float y);
    const Mapping& get_mapping(int id) const;
    void settings_base_values_have_changed();

    // One pointer sample: position in canvas pixels, pressure 0..1 (clamped), seconds since the previous
    // sample. Draws the dabs between the previous sample and this one on `surface`. A sample that is not
    // a finite position within +-1e8 is ignored with a warning (returns false). Returns true when a
    // stroke boundary is suggested (painting or idling long enough).
    bool stroke_to(Surface* surface, float x, float y, float pressure, double dtime);

    // One pointer sample through the stroke smoother, which hands the dynamics (stroke_to) either the
    // sample or, for a far sample, the curve to it one sample later. Returns the dynamics' result, or
    // true when the sample waits. A dtime above 5 seconds starts a new stroke.
    bool stroketo(Surface* surface, float x, float y, float pressure, double dtime);
    // Draws the waiting sample, if any, and forgets the samples: the stroke's end.
    void endstroke(Surface* surface);
    const StrokeSmoother& smoother() const { return m_Smoother; }

    // The (fractional) number of dabs from the state position to (x, y) in dt seconds.
    float count_dabs_to(float x, float y, float pressure, float dt);
    // Moves the state one step and evaluates all settings at the new inputs.
    void update_states_and_setting_values(float step_dx, float step_dy, float step_dpressure,
                                          float step_dtime);
    // Draws one dab at the current state; the surface's result.
    bool prepare_and_draw_dab(Surface* surface);

    float get_state(int index) const;
    // The value of setting id at the current dab step.
    float get_setting_value(int id) const;
    float get_speed_gamma(int i) const { return speed_gamma[i]; }
    float get_speed_scale(int i) const { return speed_scale[i]; }
    float get_speed_offset(int i) const { return speed_offset[i]; }

private:
    float base(int id) const { return setting_curves[static_cast<std::size_t>(id)].base_value; }

    // stroke_to's steps.
    enum class Painted { undecided, yes, no };
    struct DabWalk {
        Painted painted = Painted::undecided;
        float moved = 0.0f; // the part of a dab walked before the next one
        float need = 0.0f;  // dabs still needed to reach the sample
        double left = 0.0;  // seconds of the sample not yet walked
    };
    // Tracking noise and slow tracking move the sample towards the state position.
    void track_sample(float* x, float* y, double dtime);
    void restart_stroke(Surface* surface, float x, float y, float pressure);
    // One dab per whole dab needed on the way to the sample, starting from the carried part.
    DabWalk draw_dabs_to(Surface* surface, float x, float y, float pressure, float need, double dtime);
    bool stroke_boundary_suggested(Painted painted, double dtime, float pressure, float step_dp);

    // update_states_and_setting_values's steps; dx, dy in basic radii.
    void update_stroke_started();
    void evaluate_settings();
    void follow_filtered_states(float dx, float dy, float step_dtime, float norm_dx, float norm_dy,
                                float norm_speed);
    void advance_stroke_progress(float norm_dist);

    // prepare_and_draw_dab's steps.
    float dab_opacity();
    void offset_dab(float* x, float* y);
    float dab_radius(float* opaque);
    void mix_smudge_colour(float* c1, float* c2, float* c3, float* eraser_alpha) const;
    void pick_up_smudge_colour(Surface* surface, float x, float y, float radius);
    void change_dab_colour(float* c1, float* c2, float* c3) const;

    std::vector<Mapping> setting_curves;
    float setting_values[BRUSH_SETTINGS_COUNT] = {};
    float speed_gamma[2] = {}, speed_scale[2] = {}, speed_offset[2] = {};

    float states[STATE_COUNT] = {};
    double painting_time = 0.0;
    double idling_time = 0.0;
    std::unique_ptr<GRand, void (*)(GRand*)> random;
    StrokeSmoother m_Smoother;
};

} // namespace brush
