// Brush construction and its settings: base values, input curves and the speed mapping derived from the
// two speed gamma settings.
#include "brush.h"

#include "platform/base/fatal_assert.h"

#include <cmath>

namespace brush {
namespace {

void check_setting(int id) { FATAL_ASSERT(id >= 0 && id < BRUSH_SETTINGS_COUNT); }

// Hands the smoother's points to the dynamics on one surface.
class DynamicsSink final : public StrokePointSink {
public:
    DynamicsSink(Brush& brush, Surface* surface) : brush(brush), surface(surface) {}
    bool stroke_point(float x, float y, float pressure, double dtime) override {
        return brush.stroke_to(surface, x, y, pressure, dtime);
    }

private:
    Brush& brush;
    Surface* surface;
};

} // namespace

Brush::Brush()
    : setting_curves(BRUSH_SETTINGS_COUNT, Mapping(INPUT_COUNT)), random(g_rand_new(), g_rand_free) {
    settings_base_values_have_changed();
}

Brush::~Brush() = default;

void Brush::set_base_value(int id, float value) {
    check_setting(id);
    setting_curves[static_cast<std::size_t>(id)].base_value = value;
    settings_base_values_have_changed();
}

float Brush::get_base_value(int id) const {
    check_setting(id);
    return base(id);
}

void Brush::set_mapping_n(int id, int input, int n) {
    check_setting(id);
    setting_curves[static_cast<std::size_t>(id)].set_n(input, n);
}

void Brush::set_mapping_point(int id, int input, int index, float x, float y) {
    check_setting(id);
    setting_curves[static_cast<std::size_t>(id)].set_point(input, index, x, y);
}

const Mapping& Brush::get_mapping(int id) const {
    check_setting(id);
    return setting_curves[static_cast<std::size_t>(id)];
}

// The speed inputs are ln(gamma + speed) * scale + offset: 0.5 at 45 basic radii per second, with slope
// 0.015 there.
void Brush::settings_base_values_have_changed() {
    for (int i = 0; i < 2; i++) {
        const float gamma = base(BRUSH_SPEED1_GAMMA + i);
        speed_gamma[i] = static_cast<float>(std::exp(static_cast<double>(gamma)));
        const float s = speed_gamma[i] + 45.0f;
        speed_scale[i] = s * 0.015f;
        speed_offset[i] = 0.5f - speed_scale[i] * static_cast<float>(std::log(static_cast<double>(s)));
    }
}

bool Brush::stroketo(Surface* surface, float x, float y, float pressure, double dtime) {
    DynamicsSink sink(*this, surface);
    return m_Smoother.stroketo(sink, x, y, pressure, dtime);
}

void Brush::endstroke(Surface* surface) {
    DynamicsSink sink(*this, surface);
    m_Smoother.endstroke(sink);
}

float Brush::get_state(int index) const {
    FATAL_ASSERT(index >= 0 && index < STATE_COUNT);
    return states[index];
}

float Brush::get_setting_value(int id) const {
    check_setting(id);
    return setting_values[id];
}

} // namespace brush
