// A horizontal slider over a range of floats. The value set by the program is kept exactly (a chain
// records what the filter was given, not a tick's rounding); the user's moves land on one of 1000 steps
// across the range and are reported by `moved`, the program's own changes are not.
#pragma once

#include <QSlider>

class FloatSlider : public QSlider {
    Q_OBJECT

public:
    explicit FloatSlider(QWidget* parent = nullptr);

    double minValue() const { return m_min; }
    double maxValue() const { return m_max; }
    double doubleValue() const { return m_value; }

    // The value stays within the range: a new range clamps it, a value outside is clamped.
    void setMinValue(double value);
    void setMaxValue(double value);
    void setDoubleValue(double value);

    // What a user's move to `tick` (0 to kTicks) does: the value becomes that step and `moved` is sent.
    void moveToTick(int tick);

    static constexpr int kTicks = 1000;

signals:
    void moved(double value);

private:
    void clampAndShow();

    double m_min = 0;
    double m_max = 1;
    double m_value = 0;
    bool m_showing = false; // the program is moving the knob; valueChanged is not the user's
};
