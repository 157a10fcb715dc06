// A recorder of the brush delegate's calls (F4) for the brush and eraser bars' tests: each call is logged
// as "setBrush <name>" or "setBrushProperty <id> <value>" (the value as %g; " preview" appended when not
// committed) in the log it is given. Like the canvas, it records a brush's own values in the brush
// configuration the first time the brush is set, from the values the test scripts for that name (none
// scripted: nothing is recorded). Header only. Thread: main only.
#pragma once

#include "editor/kit/BrushConfig.h"
#include "editor/kit/BrushDelegate.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace test_support {

class BrushDelegateRecorder : public BrushDelegate {
public:
    explicit BrushDelegateRecorder(std::vector<std::string>* log) : m_log(log) {}

    // A brush's own values, recorded when it is first set.
    std::map<std::string, BRUSH_PARAM> own;

    void setBrush(const char* name) override {
        m_log->push_back(std::string("setBrush ") + (name ? name : "(null)"));
        if (!name) return;
        BrushConfig* config = BrushConfig::sharedBrushConfig();
        const auto found = own.find(name);
        if (found == own.end() || config->doesHaveRecord(name)) return;
        const BRUSH_PARAM& p = found->second;
        config->recordBrushParam(name, p.radius, p.opaque, p.pressure, p.hardness);
    }
    void setBrushProperty(int property, float value, bool commit) override {
        char line[64];
        std::snprintf(line, sizeof line, "setBrushProperty %d %g%s", property, value,
                      commit ? "" : " preview");
        m_log->push_back(line);
    }

private:
    std::vector<std::string>* m_log;
};

} // namespace test_support
