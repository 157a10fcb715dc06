// A recorder of the control events that scene controls send, for the tests of the scene layer's controls
// and the widget kit's: every event in order and, for senders the test asks about, the value each event
// carried (a slider's value at the moment it reported). Header only: for test programs that link
// platform_scene. Thread: main only.
#pragma once

#include "platform/scene/CCControl.h"

#include <functional>
#include <optional>
#include <vector>

namespace test_support {

class ControlEventRecorder : public cocos2d::CCObject {
public:
    // The value of a sender, or none for senders without one.
    using ValueOf = std::function<std::optional<float>(cocos2d::CCObject* sender)>;

    ControlEventRecorder() = default;
    explicit ControlEventRecorder(ValueOf valueOf) : m_valueOf(std::move(valueOf)) {}

    // Records every one of `events` that `control` sends (all nine by default).
    void watch(cocos2d::extension::CCControl* control, cocos2d::extension::CCControlEvent events = 0x1FF) {
        control->addTargetWithActionForControlEvents(this, cccontrol_selector(ControlEventRecorder::heard),
                                                     events);
    }
    void heard(cocos2d::CCObject* sender, cocos2d::extension::CCControlEvent event) {
        events.push_back(event);
        if (!m_valueOf) return;
        if (const std::optional<float> value = m_valueOf(sender)) values.push_back(*value);
    }
    void clear() {
        events.clear();
        values.clear();
    }

    std::vector<cocos2d::extension::CCControlEvent> events;
    std::vector<float> values;

private:
    ValueOf m_valueOf;
};

// The value function for controls of type T (anything with getValue()); other senders have none.
template <typename T> ControlEventRecorder::ValueOf ValueOfControl() {
    return [](cocos2d::CCObject* sender) -> std::optional<float> {
        if (auto* control = dynamic_cast<T*>(sender)) return control->getValue();
        return std::nullopt;
    };
}

} // namespace test_support
