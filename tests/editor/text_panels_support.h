// What the tests of the text bar and the text panels share: a scene wide enough for the text bar, the
// recording canvas services, the bridge recorder, touches at a node's centre, and the record's fields by
// name so that a test can say which fields a write changed.
#pragma once

#include "support/bridge_recorder.h"
#include "support/canvas_services_fake.h"
#include "support/scene_harness.h"

#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCNode.h"
#include "platform/scene/CCSprite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace text_panels_test {

// The record's fields by name, each as text (floats with up to 9 significant digits).
struct NamedField {
    const char* name;
    std::function<std::string(const DRAWING_TEXT_FORMAT&)> value;
};

template <typename T> std::string Text(T value) {
    std::ostringstream out;
    out.precision(9);
    out << value;
    return out.str();
}

inline const std::vector<NamedField>& Fields() {
#define TEXT_FIELD(field)                                                                                    \
    {                                                                                                        \
#field, [](const DRAWING_TEXT_FORMAT& f) { return Text(f.field); }                                   \
    }
    static const std::vector<NamedField> fields = {
        TEXT_FIELD(FontColor), TEXT_FIELD(EdgeColor), TEXT_FIELD(TxtMode), TEXT_FIELD(Spacing),
        TEXT_FIELD(BPx0),      TEXT_FIELD(BPy0),      TEXT_FIELD(BPx1),    TEXT_FIELD(BPy1),
        TEXT_FIELD(BPx2),      TEXT_FIELD(BPy2),      TEXT_FIELD(BPx3),    TEXT_FIELD(BPy3),
        TEXT_FIELD(bEdge),     TEXT_FIELD(bEFilled),  TEXT_FIELD(EScale),  TEXT_FIELD(EWidth),
        TEXT_FIELD(Align),     TEXT_FIELD(LineW),     TEXT_FIELD(LineS),   TEXT_FIELD(TextStyleIndex),
    };
#undef TEXT_FIELD
    return fields;
}

// "Field=value" for each field that differs from `before` to `after`, in the record's order.
inline std::vector<std::string> Changes(const DRAWING_TEXT_FORMAT& before, const DRAWING_TEXT_FORMAT& after) {
    std::vector<std::string> changed;
    for (const NamedField& field : Fields())
        if (field.value(before) != field.value(after))
            changed.push_back(std::string(field.name) + "=" + field.value(after));
    return changed;
}

// A running scene 1200 x 400 points (the text bar is about 1100 wide), the recording canvas services and
// the bridge recorder in place of the host functions.
class TextPanelsFixture : public ::testing::Test {
protected:
    static constexpr float kWidth = 1200, kHeight = 400;

    void TearDown() override { m_harness.reset(); }

    cocos2d::CCScene* scene() const { return m_harness->scene(); }
    test_support::TouchInjector& touches() { return m_harness->touches(); }
    // A tap at the centre of `node`.
    void Tap(cocos2d::CCNode* node) { touches().tap(Centre(node)); }
    static cocos2d::CCPoint Centre(cocos2d::CCNode* node) {
        const cocos2d::CCSize size = node->getContentSize();
        return node->convertToWorldSpace(cocos2d::CCPoint(size.width / 2, size.height / 2));
    }
    // The world point of `value` on a slider's track.
    static cocos2d::CCPoint OnSlider(cocos2d::extension::CCControlSlider* slider, float value) {
        const float track = slider->getBackgroundSprite()->getContentSize().width;
        const float x = (value - slider->getMinimumValue()) /
                        (slider->getMaximumValue() - slider->getMinimumValue()) * track;
        return slider->convertToWorldSpace(cocos2d::CCPoint(x, slider->getContentSize().height / 2));
    }
    static std::string LabelText(cocos2d::CCNode* parent, int tag) {
        auto* label = dynamic_cast<cocos2d::CCLabelTTF*>(parent->getChildByTag(tag));
        return label ? label->getString() : "(no label)";
    }
    // The calls that write the record, as "setLayerTextDrawingFormat <commit>".
    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        for (const std::string& call : view.calls)
            if (call.rfind("setLayerTextDrawingFormat", 0) == 0) writes.push_back(call);
        return writes;
    }

    test_support::BridgeRecorder bridge;
    test_support::CanvasServicesFake view;

private:
    std::unique_ptr<test_support::SceneHarness> m_harness =
        std::make_unique<test_support::SceneHarness>(kWidth, kHeight);
};

} // namespace text_panels_test
