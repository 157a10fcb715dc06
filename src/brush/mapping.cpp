// Curve evaluation for the brush settings; runs 38 times per dab step.
#include "mapping.h"

#include "platform/base/fatal_assert.h"

namespace brush {

Mapping::Mapping(int inputs) : inputs(inputs), curves(static_cast<std::size_t>(inputs)) {}

void Mapping::set_n(int input, int n) {
    FATAL_ASSERT(input >= 0 && input < inputs);
    FATAL_ASSERT(n >= 0 && n <= 8);
    // A curve of one point is refused because calculate always reads points 0 and 1 as its first
    // segment.
    FATAL_ASSERT(n != 1);
    CurvePoints* p = &curves[static_cast<std::size_t>(input)];
    if (n != 0 && p->n == 0) inputs_used++;
    if (n == 0 && p->n != 0) inputs_used--;
    FATAL_ASSERT(inputs_used >= 0);
    FATAL_ASSERT(inputs_used <= inputs);
    p->n = n;
}

void Mapping::set_point(int input, int index, float x, float y) {
    FATAL_ASSERT(input >= 0 && input < inputs);
    FATAL_ASSERT(index >= 0 && index < 8);
    CurvePoints* p = &curves[static_cast<std::size_t>(input)];
    FATAL_ASSERT(index < p->n);
    // Only the value already stored at index - 1 is checked, so setting points from first to last
    // keeps x non-decreasing.
    if (index > 0) FATAL_ASSERT_MSG(x >= p->xvalues[index - 1], "x >= p->xvalues[index-1]");
    p->xvalues[index] = x;
    p->yvalues[index] = y;
}

float Mapping::calculate(const float* inputValues) const {
    if (inputs_used == 0) return base_value;
    float result = base_value;
    for (int i = 0; i < inputs; i++) {
        const CurvePoints& p = curves[static_cast<std::size_t>(i)];
        if (p.n == 0) continue;
        const float x = inputValues[i];
        float x0 = p.xvalues[0], y0 = p.yvalues[0];
        float x1 = p.xvalues[1], y1 = p.yvalues[1];
        // The walk stops on the last segment, so x past the last point extends that segment;
        // points (0,0), (1,1), (2,0) at x = 1.5 give (1·0.5 + 0.5·0) / 1 = 0.5.
        for (int k = 2; k < p.n && x > x1; k++) {
            x0 = x1;
            y0 = y1;
            x1 = p.xvalues[k];
            y1 = p.yvalues[k];
        }
        // Equal x at a vertical step takes the left y instead of dividing by zero.
        if (x0 == x1)
            result += y0;
        else
            result += (y0 * (x1 - x) + (x - x0) * y1) / (x1 - x0);
    }
    return result;
}

} // namespace brush
