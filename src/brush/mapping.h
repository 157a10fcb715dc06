// One brush setting's value: a base value plus one piecewise-linear curve per input.
#pragma once

#include <cstddef>
#include <vector>

namespace brush {

// Up to 8 points of one curve, x never decreasing; n 0 means no curve.
struct CurvePoints {
    float xvalues[8] = {};
    float yvalues[8] = {};
    int n = 0;
};

class Mapping {
public:
    explicit Mapping(int inputs);

    // Sets the point count of one input's curve: 0 (no curve) or 2..8. Count before points.
    void set_n(int input, int n);
    // Stores point `index` of one input's curve; points go in order of non-decreasing x.
    void set_point(int input, int index, float x, float y);
    // The value for one value per input: the base plus every curve at its input, first and last segments
    // extended (no clamping).
    float calculate(const float* inputValues) const;

    // The number of inputs whose curve has points.
    int used_inputs() const { return inputs_used; }
    const CurvePoints& curve(int input) const { return curves[static_cast<std::size_t>(input)]; }

    float base_value = 0.0f;

private:
    int inputs;
    int inputs_used = 0;
    std::vector<CurvePoints> curves;
};

} // namespace brush
