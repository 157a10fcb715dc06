/*
 * Keeps an exact double in [min, max] beside the QSlider's tick, 0 to kTicks. The setters clamp
 * the value and show its nearest tick with m_showing raised, so the valueChanged handler skips
 * that echo. A user's tick goes to moveToTick, which derives the value from it and emits moved.
 */
#include "widgets/FloatSlider.h"

#include <algorithm>
#include <cmath>

FloatSlider::FloatSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setRange(0, kTicks);
    connect(this, &QSlider::valueChanged, this, [this](int tick) {
        if (!m_showing) moveToTick(tick);
    });
}

void FloatSlider::setMinValue(double value) {
    m_min = value;
    clampAndShow();
}

void FloatSlider::setMaxValue(double value) {
    m_max = value;
    clampAndShow();
}

void FloatSlider::setDoubleValue(double value) {
    m_value = value;
    clampAndShow();
}

void FloatSlider::moveToTick(int tick) {
    tick = std::clamp(tick, 0, kTicks);
    m_value = m_max > m_min ? m_min + (m_max - m_min) * tick / kTicks : m_min;
    m_showing = true;
    setValue(tick);
    m_showing = false;
    emit moved(m_value);
}

void FloatSlider::clampAndShow() {
    if (m_max > m_min)
        m_value = std::clamp(m_value, m_min, m_max);
    else
        m_value = m_min;
    // The nearest tick: 0.3337 on [0, 1] gives 333.7, which rounds to 334.
    const int tick = m_max > m_min ? int(std::lround((m_value - m_min) / (m_max - m_min) * kTicks)) : 0;
    m_showing = true;
    setValue(tick);
    m_showing = false;
}
